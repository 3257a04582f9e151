#pragma once
// What the fault scenarios need besides the live monitor: the whole program
// as main runs it, the meter model played in-process on a pseudo-terminal (so
// that a test presses the meter's own keys and loses frames on the line), and
// the data files read back.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "link/frame.h"
#include "meter_sim.h"
#include "session/meter_port_finder.h"
#include "posix/posix_data_files.h"
#include "record/journal_format.h"
#include "posix/posix_serial_port.h"
#include "app/monitor_program.h"
#include "pty_link.h"
#include "tests/e2e/live_monitor.h"
#include "tests/support/shown_message_box.h"
#include "window/window_table.h"

namespace vx::e2e {

// A folder of its own for each scenario, inside the test's temporary one.
inline QString subfolder(const QTemporaryDir& dir, const QString& name) {
    QDir().mkpath(dir.filePath(name));
    return dir.filePath(name);
}

// The meter reported on and ready: the record and meter keys can be used.
inline bool meter_ready(LiveMonitor& monitor) {
    return monitor.waitFor([&] { return monitor.enabled(SW_RECORD) && monitor.enabled(SW_HOLD); });
}

// The file header's lines before the first sample line.
inline constexpr int kHeaderLines = 14;

// A data file read back.
struct DataFile {
    QString name;
    QStringList lines;

    int dataCount() const {
        const QString prefix = "Data Counts:,";
        for (const QString& line : lines)
            if (line.startsWith(prefix)) return line.mid(prefix.size()).section(',', 0, 0).toInt();
        return -1;
    }
    // As many sample lines as its header counts, each with its five fields.
    bool complete() const { return lines.size() > kHeaderLines && dataCount() == lines.size() - kHeaderLines; }
    // The given field, trimmed, of every sample line: 2 is the value, 4 the mark.
    QStringList field(int index) const {
        QStringList out;
        for (qsizetype i = kHeaderLines; i < lines.size(); ++i) out << lines[i].section(',', index, index).trimmed();
        return out;
    }
};

// Everything in the folder, hidden files included.
inline QStringList folder_entries(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The data files in the folder, without the results log beside them.
// The lines of a text file, empty ones left out; none when it cannot be read.
inline QStringList lines_of(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

inline QList<DataFile> data_files(const QString& dir) {
    QList<DataFile> files;
    for (const QString& name : QDir(dir).entryList({"*.csv"}, QDir::Files, QDir::Name)) {
        if (name.startsWith("results-")) continue;
        QFile f(QDir(dir).filePath(name));
        if (!f.open(QIODevice::ReadOnly)) continue;
        QStringList lines = QString::fromLatin1(f.readAll()).split('\n');
        if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
        files.append({name, lines});
    }
    return files;
}

// The whole sample records in the journals of the runs still going in `dir`
// (those whose data file is not written yet): what a kill would not lose.
inline int journal_records(const QString& dir) {
    const QDir folder(dir);
    int records = 0;
    for (const QFileInfo& info : folder.entryInfoList({"*.journal"}, QDir::Files)) {
        if (folder.exists(info.completeBaseName())) continue;
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QByteArray bytes = file.readAll();
        const qsizetype header = bytes.indexOf('\n');
        if (header >= 0) records += static_cast<int>((bytes.size() - header - 1) / qsizetype{kJournalRecordBytes});
    }
    return records;
}

// The widget of a control in a window the test holds no handle to, by its
// place in the window table.
template <typename Widget>
Widget* widget_of(QWidget& window, int control) {
    const ControlDef* d = find_control(control);
    const QRect place(d->left, d->top, d->width, d->height);
    for (auto* b : window.findChildren<Widget*>())
        if (b->geometry() == place) return b;
    return nullptr;
}

struct ProgramRun {
    int status = -1;
    bool windowShown = false;
    QStringList popups;                  // "title|text", in order
    QList<QList<DataFile>> filesAtPopup;  // the data files as each popup showed
};

// Starts a periodic run at `cycleSeconds` once the record button can be
// used; false while it cannot.
inline bool start_periodic_run(QWidget& window, double cycleSeconds) {
    auto* record = widget_of<QPushButton>(window, SW_RECORD);
    auto* cycle = widget_of<NumericField>(window, NUM_RECORD_CYCLE);
    if (!record || !cycle || !record->isEnabled()) return false;
    cycle->setValue(cycleSeconds);
    cycle->onCommit();
    QTest::mouseClick(record, Qt::LeftButton);
    return true;
}

// The whole program as main runs it, on the real backends and its own event
// loop. `user` acts on the shown window every 20 ms; popups are answered. A
// window still open after `limitMs` is closed, so that a program that fails
// to end fails its test rather than hanging it. The data files are those of
// `dataDir`, or `files` when given. The user's settings are those in
// `configHome`, or none: a folder of the run's own.
inline ProgramRun run_program(const QString& port, const QString& dataDir,
                              const std::function<void(QWidget&)>& user, int limitMs, DataFiles* files = nullptr,
                              const QString& configHome = {}) {
    ProgramRun run;
    QTemporaryDir ownConfig;
    setenv("XDG_CONFIG_HOME", (configHome.isEmpty() ? ownConfig.path() : configHome).toLocal8Bit().constData(), 1);
    QElapsedTimer elapsed;
    elapsed.start();
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
        if (QMessageBox* box = test::shown_message_box()) {
            run.popups << box->windowTitle() + "|" + box->text();
            run.filesAtPopup << data_files(dataDir);
            box->buttons().first()->click();
            return;
        }
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || !w->windowTitle().startsWith(kWindowTitle)) continue;
            run.windowShown = true;
            if (elapsed.elapsed() > limitMs) w->close();
            else user(*w);
        }
    });
    watch.start(20);
    setenv(kPortVariable, port.toLocal8Bit().constData(), 1);
    PosixSerialPort com;
    PosixDataFiles ownFiles(dataDir.toStdString());
    run.status = run_monitor_program(com, files ? *files : ownFiles);
    unsetenv(kPortVariable);
    return run;
}

// The meter model on a pseudo-terminal of this process, stepped by the real
// clock every 10 ms, as the simulator program steps it.
class ModelMeter {
public:
    ModelMeter(const sim::SimOptions& options, const QString& link) : model_(options), link_(link) {
        QObject::connect(&pump_, &QTimer::timeout, &pump_, [this] { step(); });
    }

    bool start() {
        std::string error;
        if (!pty_.open(link_.toStdString(), error)) {
            qWarning("%s", error.c_str());
            return false;
        }
        clock_.start();
        pump_.start(10);
        return true;
    }
    // A key pressed on the meter itself.
    void press(uint8_t code) {
        uint8_t frame[kCommandFrameLength] = {kStartByte, code, 0};
        frame[2] = check_byte(frame, 2);
        model_.receive(frame, sizeof frame, clock_.elapsed());
        model_.takeCommands();  // not the monitor's
    }
    const sim::MeterSim& model() const { return model_; }
    // The command codes the meter heard from the monitor, in order.
    const std::vector<uint8_t>& heard() const { return heard_; }

    // Meter frames for which this holds never reach the monitor.
    std::function<bool(const uint8_t* frame)> lost = [](const uint8_t*) { return false; };

private:
    void step() {
        const int64_t now = clock_.elapsed();
        uint8_t bytes[256];
        long n;
        while ((n = pty_.read(bytes, sizeof bytes)) > 0) {
            model_.receive(bytes, static_cast<size_t>(n), now);
            for (const auto& c : model_.takeCommands())
                if (c.kind == sim::ReceivedCommand::Kind::Command) heard_.push_back(c.bytes[1]);
        }
        model_.advanceTo(now);
        // Whole frames: this meter puts no stray bytes between them.
        const std::vector<uint8_t> out = model_.takeOutput();
        std::vector<uint8_t> kept;
        for (size_t p = 0; p + kMeterFrameLength <= out.size(); p += kMeterFrameLength)
            if (!lost(&out[p])) kept.insert(kept.end(), out.begin() + p, out.begin() + p + kMeterFrameLength);
        pty_.write(kept);
    }

    sim::MeterSim model_;
    sim::PtyLink pty_;
    QString link_;
    QElapsedTimer clock_;
    QTimer pump_;
    std::vector<uint8_t> heard_;
};

}  // namespace vx::e2e
