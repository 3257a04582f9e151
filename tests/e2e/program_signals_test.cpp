// The whole program recording at 0.1 s in a process of its own, against the
// simulated meter, ended by a signal: SIGTERM and SIGINT close it as the
// window's close does, its file saved and status 0; after SIGKILL the next
// start saves the run from its journal. The program echoes every journal
// record it has written on its standard output, so the test knows each
// sample stored before the signal.
#include <signal.h>
#include <unistd.h>

#include <QProcess>
#include <cstring>

#include "tests/e2e/fault_rig.h"

namespace vx::e2e {
namespace {

constexpr const char* kRecordingChild = "--recording-child";
constexpr int kJournalRecordBytes = 18;
constexpr int kSamplesBeforeTheSignal = 30;

// A journal whose every whole append of records also goes to standard output.
class EchoedJournal : public JournalFile {
public:
    explicit EchoedJournal(std::unique_ptr<JournalFile> journal) : journal_(std::move(journal)) {}
    const std::string& path() const override { return journal_->path(); }
    bool append(std::string_view bytes, std::string& error) override {
        if (!journal_->append(bytes, error)) return false;
        if (bytes.starts_with("became ")) return true;  // the line of the file it became, no record
        [[maybe_unused]] const ssize_t echoed = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        return true;
    }
    bool sync(std::string& error) override { return journal_->sync(error); }
    bool remove(std::string& error) override { return journal_->remove(error); }
    bool readStart(std::size_t most, std::string& bytes, std::uint64_t& size, std::string& error) override {
        return journal_->readStart(most, bytes, size, error);
    }
    bool rename(const std::string& path, std::string& error) override { return journal_->rename(path, error); }

private:
    std::unique_ptr<JournalFile> journal_;
};

class EchoingFiles : public PosixDataFiles {
public:
    using PosixDataFiles::PosixDataFiles;
    std::unique_ptr<JournalFile> createJournal(const std::string& path, std::string_view header, WriteResult& result,
                                               std::string& error) override {
        auto journal = PosixDataFiles::createJournal(path, header, result, error);
        return journal ? std::make_unique<EchoedJournal>(std::move(journal)) : nullptr;
    }
};

// The child process: the program as main runs it, on the port VX350_PORT
// names, starting a periodic run at 0.1 s once the meter is ready; it runs
// until a signal ends it.
int record_until_ended(int argc, char** argv) {
    QApplication app(argc, argv);
    bool started = false;
    EchoingFiles files(argv[2]);
    const ProgramRun run = run_program(qEnvironmentVariable(kPortVariable), argv[2], [&](QWidget& window) {
        if (!started) started = start_periodic_run(window, 0.1);
    }, 120000, &files);
    return run.status;
}

QString milli_tesla(int tenths) { return QString::number(tenths / 10.0, 'f', 1); }

// The program recording in a process of its own, and the samples it stored,
// as its echoed journal records tell them.
class RecordingProgram {
public:
    RecordingProgram(const QString& port, const QString& dataDir) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kPortVariable, port);
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QCoreApplication::applicationFilePath(), {kRecordingChild, dataDir});
    }
    ~RecordingProgram() {
        if (process.state() != QProcess::NotRunning) process.kill(), process.waitForFinished(3000);
    }
    // Waits until at least `count` samples are stored.
    bool waitForSamples(int count) {
        QElapsedTimer waited;
        waited.start();
        while (samples.size() < count && waited.elapsed() < 20000) {
            process.waitForReadyRead(100);
            takeRecords();
        }
        return samples.size() >= count;
    }
    bool waitForEnd() {
        const bool ended = process.waitForFinished(10000);
        takeRecords();
        return ended;
    }
    // The samples in the order they were stored, and whether the records
    // came whole and numbered in order.
    QList<int> samples;
    bool recordsInOrder = true;
    QProcess process;

private:
    void takeRecords() {
        pending_ += process.readAllStandardOutput();
        while (pending_.size() >= kJournalRecordBytes) {
            const QByteArray record = pending_.left(kJournalRecordBytes);
            pending_.remove(0, kJournalRecordBytes);
            recordsInOrder = recordsInOrder && record.endsWith('\n') && record.left(5).toInt() == samples.size() + 1;
            samples << record.mid(6, 8).toInt();
        }
    }
    QByteArray pending_;
};

// The program recording against the counting meter in a folder of its own,
// ended by a signal once it has stored enough samples.
struct SignalledRecording {
    explicit SignalledRecording(const QString& folder) : meter(folder), data(folder + "/data") {}
    bool run(int signal) {
        if (!meter.start({"--counter"})) return false;
        program = std::make_unique<RecordingProgram>(meter.link(), data);
        if (!program->waitForSamples(kSamplesBeforeTheSignal)) return false;
        ::kill(static_cast<pid_t>(program->process.processId()), signal);
        return program->waitForEnd();
    }
    SimMeter meter;
    const QString data;
    std::unique_ptr<RecordingProgram> program;
};

// The CSV files and journals of the folder.
// Data files and journals: the results log beside them is no run's.
QStringList data_folder(const QString& dir) { return QDir(dir).entryList({"R*.csv", "C*.csv", "*.journal"}, QDir::Files | QDir::CaseSensitive); }

// What is wrong with the run's first data file, whose samples are to begin
// with `samples`, if anything.
QString fileFault(const DataFile& file, const QList<int>& samples) {
    if (!file.name.startsWith('R') || !file.complete()) return file.name + " is not a whole first file";
    if (file.lines[4] != "Mode:, DCx1," || file.lines[5] != "Record Cycle:,0.1 [SEC],") return "header of " + file.name;
    const QStringList values = file.field(2);
    for (int i = 0; i < samples.size(); ++i)
        if (i >= values.size() || values[i] != milli_tesla(samples[i])) return QString("sample %1 differs").arg(i + 1);
    return {};
}

}  // namespace

class ProgramSignalsTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void signalClosesAsTheWindowDoes_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGHUP") << SIGHUP;
    }

    void signalClosesAsTheWindowDoes() {
        QFETCH(int, signal);
        SignalledRecording recording(subfolder(dir, QTest::currentDataTag()));
        QVERIFY(recording.run(signal));

        const RecordingProgram& program = *recording.program;
        const QString& data = recording.data;
        QCOMPARE(program.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.process.exitCode(), 0);
        QVERIFY(program.recordsInOrder);
        const QList<DataFile> files = data_files(data);
        QCOMPARE(data_folder(data), QStringList{files.value(0).name});
        QCOMPARE(files[0].dataCount(), program.samples.size());
        const QString fault = fileFault(files[0], program.samples);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        // The run switched the meter's automatic power-off off, and the close on again.
        QCOMPARE(recording.meter.commands().count("02 C5 38"), 2);
    }

    void killedRunIsSavedFromItsJournalAtTheNextStart() {
        SignalledRecording recording(subfolder(dir, "killed"));
        QVERIFY(recording.run(SIGKILL));

        const RecordingProgram& program = *recording.program;
        const QString& data = recording.data;
        QCOMPARE(program.process.exitStatus(), QProcess::CrashExit);
        QVERIFY(program.recordsInOrder);
        const QStringList left = data_folder(data);
        QVERIFY2(left.size() == 1 && left[0].endsWith(".csv.journal"), qPrintable(left.join(", ")));

        // The next start, as main runs it; its window is closed once shown.
        const ProgramRun next = run_program(recording.meter.link(), data, [](QWidget& window) { window.close(); }, 10000);
        QCOMPARE(next.status, 0);
        const QList<DataFile> files = data_files(data);
        QCOMPARE(data_folder(data), QStringList{files.value(0).name});
        QCOMPARE(files[0].name + ".journal", left[0]);
        // Every sample echoed before the kill is there; the kill may have come
        // between a record's write and its echo.
        const int saved = files[0].dataCount();
        QVERIFY2(saved == program.samples.size() || saved == program.samples.size() + 1, qPrintable(QString::number(saved)));
        QCOMPARE(next.popups, QStringList{"Recordings recovered|A recording that did not end was saved from its journal in " +
                                          data + ":\n" + files[0].name + ": " + QString::number(saved) + " samples"});
        const QString fault = fileFault(files[0], program.samples);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }
};

}  // namespace vx::e2e

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], vx::e2e::kRecordingChild) == 0) return vx::e2e::record_until_ended(argc, argv);
    QApplication app(argc, argv);
    vx::e2e::ProgramSignalsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "program_signals_test.moc"
