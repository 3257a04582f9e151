#pragma once
// The monitor on its real backends (window, serial port, data files, clock)
// against the simulated meter program on a pseudo-terminal, driven in-process
// so that a test can click the window's own buttons and answer its popups.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "link/frame.h"
#include "posix/local_clock.h"
#include "session/meter_port_finder.h"
#include "window/window_presenter.h"
#include "posix/posix_data_files.h"
#include "desktop/numeric_field.h"
#include "posix/sysfs_port_list.h"
#include "posix/posix_serial_port.h"
#include "desktop/qt_ui.h"
#include "tests/support/fakes.h"
#include "tests/support/shown_message_box.h"

namespace vx::e2e {

// The lost link's message, as the window shows it: title|text.
inline const QString kConnectError = "Connect error|Check USB cable connection!";
inline const QString kRecordingWaits =
    "The samples so far are saved. The recording goes on in a new file when the meter is back; REC ends it.";
inline const QString kPortTriedAgain = "The port is tried again every second.";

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

// The raw readings the monitor handles in one batch: `carried` holds the start
// of a frame that the last batch cut off, and afterwards the one this batch
// cuts off. Frames are found as the monitor finds them: a start byte, then five
// bytes as a block; readings count only while the last status frame reported
// the meter on.
inline std::vector<int> readings_in(const std::vector<uint8_t>& read, std::vector<uint8_t>& carried, bool& meterOn) {
    std::vector<uint8_t> batch = std::exchange(carried, {});
    batch.insert(batch.end(), read.begin(), read.end());
    std::vector<int> readings;
    for (size_t p = 0; p < batch.size();) {
        const uint8_t* frame = batch.data() + p;
        if (frame[0] != kStartByte) {
            ++p;
            continue;
        }
        if (p + kMeterFrameLength > batch.size()) {
            carried.assign(batch.begin() + static_cast<long>(p), batch.end());
            break;
        }
        p += kMeterFrameLength;
        if (check_byte(frame, kMeterFrameLength - 1) != frame[kMeterFrameLength - 1]) continue;
        if (frame[1] == FRAME_STATUS) {
            meterOn = frame[2] & STATUS_POWER;
            if (!meterOn) break;  // the rest of the batch goes unread
        } else if ((frame[1] & ~FRAME_RANGE_BIT) == FRAME_READING && meterOn) {
            readings.push_back(static_cast<int16_t>(frame[2] << 8 | frame[3]));
        }
    }
    return readings;
}

// The monitor's serial port, keeping every byte the monitor reads from it.
class PortTap : public SerialPort {
public:
    explicit PortTap(SerialPort& port) : port_(port) {}
    int open(const std::string& device) override { return port_.open(device); }
    int write(const uint8_t* bytes, int count) override { return port_.write(bytes, count); }
    int bytesWaiting() override { return port_.bytesWaiting(); }
    int read(uint8_t* into, int count) override {
        const int got = port_.read(into, count);
        if (got > 0) read_.insert(read_.end(), into, into + got);
        return got;
    }
    int flushInput() override { return port_.flushInput(); }
    int flushOutput() override { return port_.flushOutput(); }
    int drain(int timeoutMs) override { return port_.drain(timeoutMs); }
    void close() override { port_.close(); }
    std::string errorText() const override { return port_.errorText(); }

    // The bytes read since the last call.
    std::vector<uint8_t> takeRead() { return std::exchange(read_, {}); }

private:
    SerialPort& port_;
    std::vector<uint8_t> read_;
};

// Hands the window's events on, and notes after every tick the readings the
// monitor read in it, so a test knows exactly what each tick had to work with.
class TickWatch : public UiEvents {
public:
    TickWatch(UiEvents& events, PortTap& port) : events_(events), port_(port) {}
    int controlEvent(int control, int event, int eventData1, int eventData2) override {
        const int result = events_.controlEvent(control, event, eventData1, eventData2);
        if (control == TICK_TIMER && event == EVENT_TIMER_TICK)
            readingsByTick.push_back(readings_in(port_.takeRead(), carried_, meterOn_));
        return result;
    }
    int windowEvent(int event, int eventData1, int eventData2) override {
        readingAtPanelEvents.push_back(latestReading());
        return events_.windowEvent(event, eventData1, eventData2);
    }
    int ticks() const { return static_cast<int>(readingsByTick.size()); }
    // The reading the monitor handled last; 0 before any.
    int latestReading() const {
        for (auto t = readingsByTick.rbegin(); t != readingsByTick.rend(); ++t)
            if (!t->empty()) return t->back();
        return 0;
    }

    std::vector<std::vector<int>> readingsByTick;
    // The reading handled last when each event of the window itself came: a
    // trigger capture takes that one.
    std::vector<int> readingAtPanelEvents;

private:
    UiEvents& events_;
    PortTap& port_;
    std::vector<uint8_t> carried_;
    bool meterOn_ = false;
};

// One run of the monitor, started as the program starts it, but with the
// event loop of the test instead of its own.
class LiveMonitor {
public:
    explicit LiveMonitor(const QString& folder)
        : dataDir(folder), files(folder.toStdString()), ui(QStringList{VX_SOURCE_DIR "/icon"}) {
        // The presenter takes the window's events through the watch.
        ui.setEventHandler(&watch);
        QObject::connect(&popupWatch_, &QTimer::timeout, [this] { answerPopup(); });
        popupWatch_.start(20);
    }
    ~LiveMonitor() {
        if (ui.window() && !closed_) close();
    }

    // Start-up up to the shown window: false when the port could not be opened.
    bool start(const QString& port) {
        setenv("VX350_PORT", port.toLocal8Bit().constData(), 1);
        session->recoverLeftRuns();
        if (session->openMeterPort(finder) != PortOpening::Open) return false;
        presenter.setPortFinder(finder);
        presenter.start();
        ui.showWindow();
        return QTest::qWaitForWindowExposed(ui.window());
    }
    void close() {
        closed_ = true;
        ui.window()->close();
    }

    void click(int control) { QTest::mouseClick(ui.widget(control), Qt::LeftButton); }
    // REC until the run stops: it stops a run only once the run has brought a
    // reading, or half a second after its start.
    bool stopRecording() {
        return waitFor([&] {
            if (text(CAPTION_RECORD_ACTION) == "STOP") click(SW_RECORD);
            return text(CAPTION_RECORD_ACTION) == "START";
        });
    }
    void rightClick() {
        QTest::mouseClick(ui.window()->windowHandle(), Qt::RightButton, {}, QPoint(300, 370));
    }
    void key(Qt::Key k) { QTest::keyClick(ui.window(), k); }
    // A meter key once the send guard of the last command has run out, as a
    // user who waits for the meter's answer presses it.
    bool pressMeterKey(int control) {
        if (!waitFor([&] { return session->keysMayBeSent(); })) return false;
        click(control);
        return true;
    }
    // Types `value` into a numeric field and commits it with Enter.
    void enterValue(int control, const QString& value) {
        QLineEdit* editor = static_cast<NumericField*>(ui.widget(control))->editor();
        editor->setFocus();
        editor->selectAll();
        QTest::keyClicks(editor, value);
        QTest::keyClick(editor, Qt::Key_Return);
    }
    float value(int control) const { return static_cast<NumericField*>(ui.widget(control))->value(); }
    bool checked(int control) const { return static_cast<QAbstractButton*>(ui.widget(control))->isChecked(); }
    bool showsImage(int control, const QString& file) const { return ui.imageFile(control).endsWith("/" + file); }

    // The CSV files in the data directory, by name.
    QStringList dataFiles() const { return QDir(dataDir).entryList({"*.csv"}, QDir::Files, QDir::Name); }
    QStringList fileLines(const QString& name) const {
        QFile f(dataDir + "/" + name);
        if (!f.open(QIODevice::ReadOnly)) return {};
        QStringList lines = QString::fromLatin1(f.readAll()).split('\n');
        if (lines.last().isEmpty()) lines.removeLast();
        return lines;
    }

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
    // The user leaves a popup open while this holds.
    std::function<bool()> holdPopup = [] { return false; };

    const QString dataDir;
    PosixSerialPort port;
    PortTap com{port};
    PosixDataFiles files;
    LocalClock clock;
    test::FakeLauncher launcher;
    QtUi ui;
    std::unique_ptr<Session> session = std::make_unique<Session>(SessionServices{com, clock, files});
    WindowPresenter presenter{*session, ui, files, launcher};
    // VX350_PORT as start() set it: where a lost meter is looked for again.
    MeterPortFinder finder{[] { return sysfs_listed_ports(); }};
    TickWatch watch{presenter, com};

private:
    void answerPopup() {
        QMessageBox* box = test::shown_message_box();
        if (!box || holdPopup()) return;
        popups << box->windowTitle() + "|" + box->text();
        box->buttons().first()->click();
    }
    QTimer popupWatch_;
    bool closed_ = false;
};

}  // namespace vx::e2e
