// The program's two failure exits, run in-process on the real backends: a
// modal popup would block a separate process under the offscreen platform.
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <utility>

#include "session/meter_port_finder.h"
#include "posix/posix_data_files.h"
#include "app/monitor_program.h"
#include "posix/sysfs_port_list.h"
#include "posix/posix_serial_port.h"

namespace vx {
namespace {

// A status of -1 means the program was not run, which happens when the file for its standard error
// cannot be opened.
struct Outcome {
    int status = -1;
    QStringList popups;  // "title|text"
    bool windowShown = false;
    QString errors;      // standard error
};

// Found by its title among the visible top-level widgets, because the program creates the window
// itself and hands out no pointer. Null when it is closed or was not shown.
QWidget* shown_main_window() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == "VX-350lab") return w;
    return nullptr;
}

// Runs the whole program as main does. Popups are answered as the user
// would; a main window that shows is noted and closed, so nothing hangs.
Outcome run_program(const QString& dataDir) {
    // The timer fires inside the program's own event loop, including the nested one of a modal
    // message box, which would otherwise block run_monitor_program for good.
    Outcome out;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, &user, [&out] {
        if (QWidget* window = shown_main_window()) {
            out.windowShown = true;
            window->close();
        }
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); box && box->isVisible()) {
            out.popups << box->windowTitle() + "|" + box->text();
            // Also looks for the window while a popup is open and keeps an earlier true, so a
            // window behind an error message is not missed.
            out.windowShown = out.windowShown || shown_main_window();
            box->buttons().first()->click();
        }
    });
    user.start(10);

    QTemporaryFile errors;
    if (!errors.open()) return out;
    // Redirected at the descriptor, so output of Qt and of plain C calls is caught alike. The
    // saved copy brings the real standard error back afterwards.
    const int savedStderr = dup(STDERR_FILENO);
    dup2(errors.handle(), STDERR_FILENO);
    {
        // The inner block destroys the port and the files before standard error is restored, so
        // what they may print while closing is still caught.
        PosixSerialPort com;
        PosixDataFiles files(dataDir.toStdString());
        out.status = run_monitor_program(com, files);
    }
    dup2(savedStderr, STDERR_FILENO);
    close(savedStderr);
    // The duplicated descriptor shares its file offset, which stands after the last text written;
    // without going back, the read would find nothing.
    errors.seek(0);
    out.errors = QString::fromLocal8Bit(errors.readAll());
    return out;
}

// A pseudo-terminal whose far end nobody plays.
struct Pty {
    // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process.
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    Pty() {
        // On failure the descriptor is closed and set to -1 in one step, so the destructor does
        // not close it again and device() gives an empty string, which the tests check for.
        if (master >= 0 && (grantpt(master) != 0 || unlockpt(master) != 0)) close(std::exchange(master, -1));
    }
    ~Pty() {
        if (master >= 0) close(master);
    }
    QString device() const { return master >= 0 ? QString(ptsname(master)) : QString(); }
};

}  // namespace

class ProgramExitsTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    // Runs after each test, also a failed one, so a port named by one test is not seen by the
    // next.
    void cleanup() { unsetenv(kPortVariable); }

    // The message keeps its title and first line and says below them why, in the system's words.
    void connectErrorWhenThePortCannotBeOpened_data() {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing device") << "/nonexistent" << "no such device";
        // Only the path is named here; the test creates the file itself before it runs the
        // program.
        QTest::newRow("not a serial device") << dir.filePath("plain-file") << "not a serial device";
        QTest::newRow("the null device") << "/dev/null" << "not a serial device";
    }

    void connectErrorWhenThePortCannotBeOpened() {
        QFETCH(QString, device);
        QFETCH(QString, reason);
        QFile(dir.filePath("plain-file")).open(QIODevice::WriteOnly);
        // The program runs in this process, so the variable has to be set before run_program for
        // it to be seen.
        setenv(kPortVariable, device.toLocal8Bit().constData(), 1);

        const Outcome out = run_program(dir.path());

        QCOMPARE(out.status, 255);
        // The whole list is compared, so a second popup would fail the test as well.
        QCOMPARE(out.popups, QStringList{"Connect error|Check USB cable connection!\n" + device + ": " + reason});
        QVERIFY(!out.windowShown);
        QVERIFY2(out.errors.contains("cannot open " + device + ": " + reason), qPrintable(out.errors));
    }

    void connectErrorWhenThePortIsInUse() {
        Pty pty;
        QVERIFY(!pty.device().isEmpty());
        PosixSerialPort other;
        // Keeps the port open until the test ends; the program must meet it while it is held.
        QCOMPARE(other.open(pty.device().toStdString()), 0);
        setenv(kPortVariable, pty.device().toLocal8Bit().constData(), 1);

        const Outcome out = run_program(dir.path());

        QCOMPARE(out.status, 255);
        // The holder is this test's own process.
        QFile comm("/proc/self/comm");
        // The name comes from the kernel, which cuts long ones short, so it is read from there and
        // not taken from the application's name. The line break at its end is trimmed.
        QVERIFY(comm.open(QIODevice::ReadOnly));
        const QString holder = QString::fromUtf8(comm.readAll()).trimmed();
        QCOMPARE(out.popups, QStringList{"Connect error|Check USB cable connection!\n" + pty.device() +
                                         ": in use by another program (" + holder + ", process " +
                                         QString::number(QCoreApplication::applicationPid()) + ")"});
        QVERIFY(!out.windowShown);
    }

    void windowOnAPseudoTerminalEndsWithStatusZeroWhenClosed() {
        Pty pty;
        QVERIFY(!pty.device().isEmpty());
        setenv(kPortVariable, pty.device().toLocal8Bit().constData(), 1);

        const Outcome out = run_program(dir.path());

        QVERIFY(out.windowShown);
        QCOMPARE(out.status, 0);
        QCOMPARE(out.popups, QStringList{});
        QVERIFY(!shown_main_window());
    }

    void noMeterMessageWhenNoMeterIsFoundAndNoneIsNamed() {
        unsetenv(kPortVariable);
        std::string meter;
        // Asks the same finder the program depends on: with a real meter attached the program
        // would open it, and the message could not be tested.
        if (MeterPortFinder([] { return sysfs_listed_ports(); }).findMeterPort(meter))
            QSKIP("a meter is plugged into this machine");

        const Outcome out = run_program(dir.path());

        QCOMPARE(out.status, 255);
        QCOMPARE(out.popups.size(), 1);
        QVERIFY2(out.popups[0].startsWith("No meter found|No meter was found:") && out.popups[0].contains("10C4:EA60"),
                 qPrintable(out.popups[0]));
        // What was looked at: the variable, and every serial port the system lists.
        QVERIFY2(out.popups[0].contains("\nVX350_PORT is not set; the s"), qPrintable(out.popups[0]));
        // The list depends on the machine and may be empty, in which case nothing is checked here.
        for (const ListedPort& port : sysfs_listed_ports())
            QVERIFY2(out.popups[0].contains(QString::fromStdString(port.device)), qPrintable(out.popups[0]));
        QVERIFY(!out.windowShown);
        QVERIFY(out.errors.isEmpty() || !out.errors.contains("cannot open"));
    }
};

}  // namespace vx

// With Qt Widgets in use this creates a QApplication, which the windows, message boxes and timer
// above need.
QTEST_MAIN(vx::ProgramExitsTest)
#include "program_exits_test.moc"
