// The monitor without a meter: the simulated meter started on a pseudo-terminal for the run.
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <memory>

#include "posix/demo_meter.h"
#include "tests/e2e/live_monitor.h"

namespace vx {

// One test starts DemoMeter itself and hands its port to a LiveMonitor; the other runs the monitor
// program with --demo and learns the port from its standard error. Both end by checking that the
// folder holding the port is gone.
class DemoProgramTest : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> dir;

private slots:
    // Qt Test calls this before each test; replacing the pointer deletes the previous test's
    // directory.
    void init() { dir = std::make_unique<QTemporaryDir>(); }

    // Found by name in PATH when it is not beside the program, as here.
    void theDemoMetersPortGivesReadingsAndGoesWithIt() {
        const QByteArray path = qgetenv("PATH");
        // The simulator's folder goes first, so it is found before one of the same name elsewhere
        // in PATH.
        qputenv("PATH", QFileInfo(VX_SIM_PATH).absolutePath().toLocal8Bit() + ":" + path);
        auto demo = std::make_unique<DemoMeter>();
        std::string error;
        QVERIFY2(demo->start(error), error.c_str());
        qputenv("PATH", path);
        const QString port = QString::fromStdString(demo->port());
        QVERIFY(QFileInfo::exists(port));

        e2e::LiveMonitor monitor(dir->path() + "/data");
        QVERIFY(monitor.start(port));
        // Digits on both sides of a point are required: "  -12.34" matches, while "12" or a text
        // message does not.
        const QRegularExpression reading("^ *-?[0-9]+\\.[0-9]+$");
        QVERIFY2(monitor.waitFor([&] { return reading.match(monitor.text(DISPLAY_READING)).hasMatch(); }, 8000),
                 qPrintable(monitor.text(DISPLAY_READING)));
        // Closed before the meter goes, so the port does not vanish under an open monitor.
        monitor.close();
        demo.reset();
        QVERIFY(!QFileInfo::exists(port));
        QVERIFY(!QFileInfo::exists(QFileInfo(port).absolutePath()));
    }

    void theProgramSaysSoAndStopsTheMeterAtItsEnd() {
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", dir->path());
        environment.insert("TMPDIR", dir->path());
        // A port set in the caller's environment must not reach the program.
        environment.remove("VX350_PORT");
        program.setProcessEnvironment(environment);
        program.start(VX_MONITOR_PATH, {"--demo", "-platform", "offscreen"});
        QVERIFY(program.waitForStarted());
        QByteArray said;
        // The macro evaluates its condition repeatedly, so each try appends what has arrived
        // since; the line may come in pieces.
        QTRY_VERIFY_WITH_TIMEOUT((said += program.readAllStandardError()).contains("demo: the simulated meter runs on"),
                                 8000);
        const QString port = QRegularExpression("runs on (\\S+)").match(QString::fromLocal8Bit(said)).captured(1);
        QVERIFY(QFileInfo::exists(port));
        QTest::qWait(1500);
        QCOMPARE(program.state(), QProcess::Running);  // the window found its meter
        program.terminate();
        QVERIFY(program.waitForFinished(10000));
        // terminate() sends SIGTERM, which would count as CrashExit if the program did not handle
        // it.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        said += program.readAllStandardError();
        QVERIFY2(program.exitCode() == 0, said.constData());
        QVERIFY(!QFileInfo::exists(QFileInfo(port).absolutePath()));
    }
};

}  // namespace vx

QTEST_MAIN(vx::DemoProgramTest)
#include "demo_program_test.moc"
