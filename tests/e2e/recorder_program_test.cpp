// The recorder program against the simulated meter program on a
// pseudo-terminal: its files, its journal, its signals and its exit statuses.
#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <memory>

#include "desktop/numeric_field.h"
#include "record/journal_format.h"
#include "tests/e2e/fault_rig.h"

namespace vx::e2e {
namespace {

constexpr int kStartMs = 5000;
// Only a fault waits this long for what a 0.1 s cycle brings in a few seconds.
constexpr int kLongMs = 30000;
using test::operator+;

// vx350-record as a separate process, its standard error read as it comes.
class Recorder {
public:
    void start(const QStringList& args) {
        proc_.start(VX_RECORD_PATH, args);
        QVERIFY(proc_.waitForStarted(kStartMs));
    }
    // Waits until standard error holds `text`; false after `ms`.
    bool said(const QString& text, int ms = kStartMs) {
        QElapsedTimer t;
        t.start();
        while (!errors().contains(text)) {
            if (t.elapsed() > ms || proc_.state() == QProcess::NotRunning) return errors().contains(text);
            proc_.waitForReadyRead(50);
        }
        return true;
    }
    void signal(int number) { ::kill(static_cast<pid_t>(proc_.processId()), number); }
    void write(const QByteArray& bytes) { proc_.write(bytes); }
    // The exit status once it has ended by itself, or -1.
    int status(int ms) {
        if (!proc_.waitForFinished(ms)) return -1;
        errors();
        return proc_.exitStatus() == QProcess::NormalExit ? proc_.exitCode() : -1;
    }
    const QString& errors() {
        errors_ += QString::fromUtf8(proc_.readAllStandardError());
        return errors_;
    }
    ~Recorder() {
        if (proc_.state() != QProcess::NotRunning) proc_.kill(), proc_.waitForFinished(kStartMs);
    }

private:
    QProcess proc_;
    QString errors_;
};

// The simulated meter, reading 123.4 mT, in a folder of its own, and the
// recorder on it with its data folder beside it.
struct Scene {
    Scene(const QTemporaryDir& dir, const QString& name)
        : folder(subfolder(dir, name)), data(folder + "/data"), meter(std::make_unique<SimMeter>(folder)) {}

    bool startMeter(const QStringList& options = {}) { return meter->start(QStringList{"--value", "123.4"} + options); }
    // A meter on the same link again, as one plugged in again.
    bool restartMeter() {
        meter = std::make_unique<SimMeter>(folder);
        return startMeter();
    }
    void record(const QStringList& options) {
        recorder.start(QStringList{"--port", meter->link(), "--dir", data} + options);
    }
    // Records every 0.1 s until the journal holds `samples`, then sends `signal`;
    // the samples the journal held then, or -1 when it never held them.
    int recordUntil(int samples, int signal) {
        record({"--cycle", "0.1"});
        if (!recorder.said("recording into")) return -1;
        if (!QTest::qWaitFor([&] { return journal_records(data) >= samples; }, kLongMs)) return -1;
        const int held = journal_records(data);
        recorder.signal(signal);
        return held;
    }
    QList<DataFile> files() const { return data_files(data); }

    const QString folder, data;
    std::unique_ptr<SimMeter> meter;
    Recorder recorder;
};

// The lines of a file but its start time, which says when it was made.
QStringList without_start_time(QStringList lines) {
    lines.removeIf([](const QString& line) { return line.startsWith("Start Time:,"); });
    return lines;
}

// The real window, in this process, recording `count` samples of a meter that
// reads 123.4 mT in DC x1 at a 0.1 s cycle typed into its field.
DataFile window_file(const QString& dataDir, int count) {
    QtUi ui(QStringList{VX_SOURCE_DIR "/icon"});
    test::FakeSerial com;
    PosixDataFiles files(dataDir.toStdString());
    LocalClock clock;
    test::FakeLauncher launcher;
    auto session = std::make_unique<Session>(SessionServices{com, clock, files});
    WindowPresenter presenter(*session, ui, files, launcher);
    presenter.start();
    ui.setAttribute(TICK_TIMER, ATTR_ENABLED, 0);
    // The ticks come from here, not from the window's timer.
    // A reading for each read tick: each becomes one sample.
    auto tick = [&] {
        if (session->nextTickReads()) com.feed(test::statusFrame(STATUS_POWER) + test::readingFrame(1234));
        session->tick();
    };
    for (int i = 0; i < 5; ++i) tick();
    auto* cycle = static_cast<NumericField*>(ui.widget(NUM_RECORD_CYCLE))->editor();
    cycle->selectAll();
    QTest::keyClicks(cycle, "0.1");
    QTest::keyClick(cycle, Qt::Key_Return);
    QTest::mouseClick(ui.widget(SW_RECORD), Qt::LeftButton);
    while (static_cast<QLabel*>(ui.widget(DISPLAY_DATA_COUNT))->text() != QString::number(count)) tick();
    QTest::mouseClick(ui.widget(SW_RECORD), Qt::LeftButton);
    const QList<DataFile> written = data_files(dataDir);
    return written.size() == 1 ? written.first() : DataFile{};
}

}  // namespace

class RecorderProgramTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    // A journal of 3 GB (sparse) is read only as far as a full file can go:
    // its samples are saved, the rest is damage, and memory stays small.
    // First of all: the peak of RUSAGE_CHILDREN is that of the largest child
    // so far, and every other test here starts a recorder of its own.
    void aHugeJournalIsRecoveredInBoundedMemory() {
        const QString data = subfolder(dir, "huge/data");
        auto run = std::make_unique<RecordingRun>();
        std::snprintf(run->fileName, sizeof run->fileName, "R240303-0905-07.csv");
        run->fileStart = {2024, 3, 3, 9, 5, 7};
        run->file.run = RunSettings{0.1f, false};
        std::string bytes = journal_header(*run);
        for (int i = 1; i <= 100; ++i) {
            run->samples[i - 1] = 1000 + i;
            JournalRecord record;
            sample_journal_record(*run, i, record);
            bytes.append(record, sizeof record);
        }
        const QString path = data + "/R240303-0905-07.csv.journal";
        QFile journal(path);
        QVERIFY(journal.open(QIODevice::WriteOnly));
        journal.write(bytes.data(), static_cast<qint64>(bytes.size()));
        QVERIFY(journal.resize(3LL << 30));
        journal.close();

        Recorder next;
        next.start({"--port", "/nonexistent", "--dir", data});
        QCOMPARE(next.status(20000), 1);
        rusage usage{};
        QCOMPARE(getrusage(RUSAGE_CHILDREN, &usage), 0);
        QVERIFY2(usage.ru_maxrss < 64 * 1024, qPrintable(QString("%1 KB").arg(usage.ru_maxrss)));
        QVERIFY2(next.errors().contains("R240303-0905-07.csv: 100 samples; the last " +
                                        QString::number((3LL << 30) - static_cast<qint64>(bytes.size())) +
                                        " bytes of its journal could not be read; it is kept as " + path +
                                        ".damaged"),
                 qPrintable(next.errors()));
        const QList<DataFile> files = data_files(data);
        QCOMPARE(files.size(), 1);
        QCOMPARE(files[0].dataCount(), 100);
        QCOMPARE(QDir(data).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"R240303-0905-07.csv", "R240303-0905-07.csv.journal.damaged"}));
    }

    void periodicRunWritesTheWindowsFileForTheSameReadings() {
        Scene scene(dir, "periodic");
        QVERIFY(scene.startMeter());
        QElapsedTimer ran;
        ran.start();
        scene.record({"--cycle", "0.1", "--duration", "2s"});
        QCOMPARE(scene.recorder.status(kLongMs), 0);
        const qint64 ranMs = ran.elapsed();

        const QList<DataFile> files = scene.files();
        QCOMPARE(files.size(), 1);
        const DataFile& recorded = files.first();
        QVERIFY(recorded.name.startsWith('R'));
        QVERIFY2(recorded.complete(), qPrintable(recorded.lines.join('\n')));
        // Not before its time, and no more samples than its cycles however slow the machine:
        // the first at the start, one a cycle for 20 cycles, and the one the run's last tick
        // finds due as it ends.
        const int count = recorded.dataCount();
        QVERIFY2(ranMs >= 2000, qPrintable(QString::number(ranMs)));
        QVERIFY2(count >= 1 && count <= 22, qPrintable(QString::number(count)));
        QVERIFY(scene.recorder.errors().contains("vx350-record: recording into " + scene.data + "/" + recorded.name));

        const DataFile window = window_file(subfolder(dir, "periodic/window"), count);
        QCOMPARE(without_start_time(recorded.lines), without_start_time(window.lines));
    }

    // Every sample taken before the signal is in the file.
    void anInterruptSavesTheRunAndRestoresAutomaticPowerOff() {
        Scene scene(dir, "interrupt");
        QVERIFY(scene.startMeter());
        const int taken = scene.recordUntil(10, SIGINT);
        QVERIFY(taken >= 10);
        QCOMPARE(scene.recorder.status(kStartMs), 0);

        const QList<DataFile> files = scene.files();
        QCOMPARE(files.size(), 1);
        QVERIFY(files[0].complete());
        const int count = files[0].dataCount();
        QVERIFY2(count >= taken, qPrintable(QString("%1 of %2").arg(count).arg(taken)));
        // Switched off for the run, and on again at its end.
        QVERIFY(QTest::qWaitFor([&] { return scene.meter->commands().size() == 2; }, 2000));
        QCOMPARE(scene.meter->commands(), (QStringList{"02 C5 38", "02 C5 38"}));
    }

    void capturesFromStandardInputAndSignalEndAtTheirCount() {
        Scene scene(dir, "captures");
        QVERIFY(scene.startMeter());
        scene.record({"--trigger-only", "--judge", "100:150", "--samples", "3"});
        QVERIFY(scene.recorder.said("recording into"));
        scene.recorder.write("\n");
        scene.recorder.signal(SIGUSR1);
        scene.recorder.write("\n");
        QCOMPARE(scene.recorder.status(kStartMs), 0);

        const QList<DataFile> files = scene.files();
        QCOMPARE(files.size(), 1);
        QCOMPARE(files[0].dataCount(), 3);
        QVERIFY(files[0].lines.contains("Measured Time:,Random(Triger only),"));
        QCOMPARE(files[0].field(2), (QStringList{"123.4", "123.4", "123.4"}));
        QCOMPARE(files[0].field(3), (QStringList{"OK", "OK", "OK"}));
        QCOMPARE(files[0].field(4), (QStringList{"T", "T", "T"}));
    }

    void aVanishedMeterLeavesItsFileAndStatusThree() {
        Scene scene(dir, "vanish");
        QVERIFY(scene.startMeter({"--vanish-at", "2.5"}));
        scene.record({"--cycle", "0.1"});
        QCOMPARE(scene.recorder.status(10000), 3);

        QVERIFY2(scene.recorder.errors().contains("vx350-record: the link to the meter was lost: the port failed: "),
                 qPrintable(scene.recorder.errors()));
        const QList<DataFile> files = scene.files();
        QCOMPARE(files.size(), 1);
        QVERIFY(files[0].complete());
        QVERIFY(files[0].dataCount() > 0);
    }

    void aKilledRecordersJournalIsSavedAtItsNextStart() {
        Scene scene(dir, "killed");
        QVERIFY(scene.startMeter());
        scene.record({"--cycle", "0.1"});
        QVERIFY(scene.recorder.said("recording into"));
        QVERIFY(QTest::qWaitFor([&] { return journal_records(scene.data) > 0; }, kStartMs));
        scene.recorder.signal(SIGKILL);
        QCOMPARE(scene.recorder.status(kStartMs), -1);
        QVERIFY(scene.files().isEmpty());

        // The next start saves the run before it looks for the meter.
        Recorder next;
        next.start({"--port", "/nonexistent", "--dir", scene.data});
        QCOMPARE(next.status(kStartMs), 1);
        QVERIFY2(next.errors().startsWith("vx350-record: Recordings recovered: "), qPrintable(next.errors()));
        const QList<DataFile> files = scene.files();
        QCOMPARE(files.size(), 1);
        QVERIFY(files[0].complete() && files[0].dataCount() > 0);
        QCOMPARE(files[0].field(2).first(), "123.4");
    }

    void withReconnectAMeterThatComesBackGoesOnInANewFile() {
        Scene scene(dir, "reconnect");
        QVERIFY(scene.startMeter({"--vanish-at", "2"}));
        scene.record({"--cycle", "0.1", "--reconnect"});
        QVERIFY(scene.recorder.said("waiting for the meter to come back…", 6000));
        QCOMPARE(scene.files().size(), 1);

        QVERIFY(scene.restartMeter());
        QVERIFY(scene.recorder.said("the meter is back on " + scene.meter->link()));
        QVERIFY(QTest::qWaitFor([&] { return scene.recorder.errors().count("recording into") == 2; }, kStartMs));
        QVERIFY(QTest::qWaitFor([&] { return journal_records(scene.data) > 0; }, kStartMs));
        scene.recorder.signal(SIGTERM);
        QCOMPARE(scene.recorder.status(kStartMs), 0);

        const QList<DataFile> files = scene.files();
        QCOMPARE(files.size(), 2);
        for (const DataFile& file : files) QVERIFY2(file.complete() && file.dataCount() > 0, qPrintable(file.name));
    }

    // At a 0.1 s cycle every reading of the counting meter is stored once, in
    // order: also after the recorder was stopped for 2 s (the kernel kept the
    // twenty readings that came meanwhile), and nothing after the last frame
    // of a meter that vanished.
    void everyReadingOnceInOrder_data() {
        QTest::addColumn<bool>("stall");
        QTest::newRow("recorder stopped for 2 s") << true;
        QTest::newRow("meter vanished") << false;
    }

    void everyReadingOnceInOrder() {
        QFETCH(bool, stall);
        Scene scene(dir, stall ? "stall" : "lost");
        QVERIFY(scene.meter->start(stall ? QStringList{"--counter"} : QStringList{"--counter", "--vanish-at", "4"}));
        scene.record({"--cycle", "0.1"});
        QVERIFY(scene.recorder.said("recording into"));
        int taken = 2;  // at least a pair to be in order
        if (stall) {
            QVERIFY(QTest::qWaitFor([&] { return journal_records(scene.data) >= 5; }, kLongMs));
            scene.recorder.signal(SIGSTOP);
            const int beforeStall = journal_records(scene.data);
            QTest::qWait(2000);  // the stall itself, not a wait for anything
            scene.recorder.signal(SIGCONT);
            // The backlog taken, and readings that came after it.
            taken = beforeStall + 25;
            QVERIFY(QTest::qWaitFor([&] { return journal_records(scene.data) >= taken; }, kLongMs));
            scene.recorder.signal(SIGINT);
        }
        QCOMPARE(scene.recorder.status(kLongMs), stall ? 0 : 3);

        const QList<DataFile> files = scene.files();
        QCOMPARE(files.size(), 1);
        QVERIFY(files[0].complete());
        const QStringList values = files[0].field(2);
        QVERIFY2(values.size() >= taken, qPrintable(QString::number(values.size())));
        for (qsizetype i = 1; i < values.size(); ++i)
            QVERIFY2(qRound(values[i].toDouble() * 10) == qRound(values[i - 1].toDouble() * 10) + 1,
                     qPrintable(QString("sample %1: %2 after %3").arg(i + 1).arg(values[i], values[i - 1])));
    }

};

}  // namespace vx::e2e

QTEST_MAIN(vx::e2e::RecorderProgramTest)
#include "recorder_program_test.moc"
