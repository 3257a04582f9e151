#pragma once
// The monitor on its real backends (window, serial port, data files, clock)
// against the simulated meter program on a pseudo-terminal, driven in-process
// so that a test can click the window's own buttons and answer its popups.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <memory>

#include "app/startup.h"
#include "app/window_events.h"
#include "platform/local_clock.h"
#include "platform/meter_port_finder.h"
#include "platform/posix_data_files.h"
#include "platform/qt/qt_port_list.h"
#include "platform/qt/qt_serial_port.h"
#include "platform/qt/qt_ui.h"
#include "tests/support/fakes.h"

namespace vx::e2e {

// The vx350-sim program with its link and command log in a folder of its own.
class SimMeter {
public:
    explicit SimMeter(const QString& folder) : link_(folder + "/meter"), log_(folder + "/commands.log") {}
    ~SimMeter() { stop(); }

    bool start(const QStringList& options = {}) {
        proc_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        proc_.start(VX_SIM_PATH, QStringList{"--link", link_, "--log", log_} + options);
        if (!proc_.waitForStarted(5000)) return false;
        for (int i = 0; i < 200 && !QFile::exists(link_); ++i) QTest::qWait(10);
        return QFile::exists(link_);
    }
    void stop() {
        if (proc_.state() == QProcess::NotRunning) return;
        proc_.terminate();
        if (!proc_.waitForFinished(3000)) proc_.kill(), proc_.waitForFinished(3000);
    }
    bool running() const { return proc_.state() != QProcess::NotRunning; }
    const QString& link() const { return link_; }
    // The command frames the meter heard, one "C1 3C"-style hex text each, in order.
    QStringList commands() const {
        QFile f(log_);
        QStringList frames;
        if (!f.open(QIODevice::ReadOnly)) return frames;
        for (const QByteArray& line : f.readAll().split('\n')) {
            const int start = line.indexOf("02 C");
            if (start >= 0) frames << QString::fromLatin1(line.mid(start, 8));
        }
        return frames;
    }

private:
    QString link_, log_;
    QProcess proc_;
};

// One run of the monitor, started as the program starts it, but with the
// event loop of the test instead of its own.
class LiveMonitor {
public:
    explicit LiveMonitor(const QString& dataDir)
        : files(dataDir.toStdString()), ui(QStringList{VX_SOURCE_DIR "/icon"}) {
        ui.setEventHandler(&events);
        QObject::connect(&popupWatch_, &QTimer::timeout, [this] { answerPopup(); });
        popupWatch_.start(20);
    }
    ~LiveMonitor() {
        if (ui.window() && !closed_) close();
    }

    // Start-up up to the shown window: false when the port could not be opened.
    bool start(const QString& port) {
        setenv("VX350_PORT", port.toLocal8Bit().constData(), 1);
        MeterPortFinder finder(qt_listed_ports);
        if (UsbPortCheck(ctx, finder) < 0) return false;
        st->mWin = ui.LoadPanel();
        Init_valueSET(ctx);
        ui.SetCtrlAttribute(TIMER, ATTR_ENABLED, 1);
        ui.DisplayPanel();
        return QTest::qWaitForWindowExposed(ui.window());
    }
    void close() {
        closed_ = true;
        ui.window()->close();
    }

    void click(int control) { QTest::mouseClick(ui.widget(control), Qt::LeftButton); }
    void rightClick() {
        QTest::mouseClick(ui.window()->windowHandle(), Qt::RightButton, {}, QPoint(300, 370));
    }
    void key(Qt::Key k) { QTest::keyClick(ui.window(), k); }

    QString text(int control) const { return static_cast<QLabel*>(ui.widget(control))->text(); }
    QColor color(int control) const { return ui.widget(control)->palette().color(QPalette::WindowText); }
    bool lit(int control, int rgb) const { return color(control) == QColor(rgb); }
    bool enabled(int control) const { return ui.widget(control)->isEnabled(); }

    // Waits, with the event loop running, until `cond` holds; false after `ms`.
    template <typename Cond>
    bool waitFor(Cond cond, int ms = 5000) {
        QElapsedTimer t;
        t.start();
        while (!cond()) {
            if (t.elapsed() > ms) return false;
            QTest::qWait(20);
        }
        return true;
    }

    // Popups the user has seen and dismissed, "title|text" each.
    QStringList popups;

    std::unique_ptr<MonitorState> st = std::make_unique<MonitorState>();
    QtSerialPort com;
    PosixDataFiles files;
    LocalClock clock;
    test::FakeLauncher launcher;
    QtUi ui;
    Context ctx{*st, ui, com, clock, files, launcher};
    WindowEvents events{ctx};

private:
    void answerPopup() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        popups << box->windowTitle() + "|" + box->text();
        box->buttons().first()->click();
    }
    QTimer popupWatch_;
    bool closed_ = false;
};

}  // namespace vx::e2e
