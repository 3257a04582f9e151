#pragma once
// One connected meter: owns the state parts, takes the front ends' commands,
// routes each decoded report to the parts that react, runs the tick, and
// tells every observer what happened.
#include <optional>
#include <string>
#include <vector>

#include "judge/judgment.h"
#include "judge/trigger.h"
#include "link/frame.h"
#include "link/link_state.h"
#include "link/receive_scan.h"
#include "link/serial_port.h"
#include "meter/meter_keys.h"
#include "meter/meter_status.h"
#include "meter/readings.h"
#include "record/clock.h"
#include "record/result_record.h"
#include "record/data_file.h"
#include "record/data_files.h"
#include "record/kept_file.h"
#include "record/recording_state.h"
#include "record/results_log.h"
#include "record/run_journal.h"
#include "record/run_settings.h"
#include "session/port_finder.h"
#include "session/session_events.h"

namespace vx {

inline constexpr const char* kConnectErrorTitle = "Connect error";
inline constexpr const char* kConnectErrorText = "Check USB cable connection!";
inline constexpr const char* kDataFolderTitle = "Data folder not usable";
inline constexpr const char* kResultsLogTitle = "Results log";

struct SessionServices {
    SerialPort& port;
    Clock& clock;
    DataFiles& files;
};

enum class PortOpening { Open, NotFound, Failed };

enum class RunStart { Started, AlreadyRunning, MeterError, NoLink, FolderUnusable };

// A batch holds one frame in five bytes at most.
inline constexpr int kReadingsPerBatch = (kBatchMax + kMeterFrameLength - 1) / kMeterFrameLength;

class Session : private MeterEvents {
public:
    explicit Session(const SessionServices& services);

    // Observers are told in the order they were added; they live as long as the session.
    void addObserver(SessionObserver& observer);

    // Every front end's first step: runs that did not end are saved from
    // their journals, before the port is opened or any run begins.
    void recoverLeftRuns();
    // Finds the meter's port and opens it; a notice says what went wrong.
    PortOpening openMeterPort(PortFinder& finder);
    // After a lost link: looks for the meter's port and opens it again. True
    // when the link is back: the meter is then met afresh, and a run that
    // waited for it goes on in a continuation file once its readings come.
    bool reconnectMeterPort(PortFinder& finder);

    // Every 0.1 s: reads the port on three ticks of five, samples, and keeps
    // the journal on the disk. Once the link is lost only the tick's end is told;
    // nothing once the session has closed.
    void tick();
    // Parses bytes as a read tick parses what it read, after the start of a
    // frame the last one left; a frame cut off at their end stays for the next.
    ScanResult parseBatch(const uint8_t* bytes, int count);

    // The meter's keys; false when the key did not go out.
    bool pressKey(MeterKey key);
    void toggleTrigger();
    // Captures the reading on display while the trigger is armed: a running
    // recording stores it, the results log keeps it, and only then is it
    // told. False when the trigger is not armed. Without a part given, the
    // next part is taken and counted up.
    bool capture();
    bool capture(std::string_view part);
    // Starts a run with the settings held. None while one runs, while the
    // meter reports an error, or into a data folder that cannot take a file
    // (a notice says which and why).
    RunStart startRun();
    RunStart startRun(const RunSettings& settings);
    // Ends the run with its file written. Nothing when none runs.
    void stopRun();
    // Saves a running recording, lets the last frame leave and closes the
    // port. Once: a second close does nothing.
    void close();

    // Every capture, every data file's start and write, and every run's judgment from now on is logged.
    void keepResults(ResultsLog& log);
    void setStation(std::string station);
    // Who judges with which meter on which lot: in every record from now on.
    void setRecordContext(RecordContext context) { context_ = std::move(context); }
    // Part of every run's id: tells programs that begin runs in the same second apart.
    void setRunTag(std::string tag) { runTag_ = std::move(tag); }
    void setNextPart(std::string part);
    // Data files that could not be written (a fileFailed event told each),
    // oldest first; their samples stay here, and in their journals where
    // those could be written, until one of these settles them. A written
    // file is told as fileWritten, and its journal goes.
    const std::vector<KeptFile>& keptFiles() const { return keptFiles_; }
    // Into the data folder again, or into another folder, under its own name
    // or the next "_N".
    SaveOutcome writeKeptFile(std::size_t index);
    SaveOutcome writeKeptFileInto(std::size_t index, const std::string& dir);
    // As the file the user chose, replacing it: the user was asked.
    SaveOutcome writeKeptFileAs(std::size_t index, const std::string& path);
    // The user chose to let its samples go: its journal goes with them.
    void discardKeptFile(std::size_t index);

    // The settings of the next run.
    void setRecordCycle(float seconds);  // cut to whole tenths
    // The next run ends by itself, as a stop does, once it has stored this
    // many samples, all files together; 0: when it is stopped.
    void setSampleLimit(int64_t samples) { sampleLimit_ = samples; }
    void setTriggerOnly(bool triggerOnly);
    // The judgment, as the window's fields and boxes set it one by one, or all at once.
    void setJudgmentOn(bool on);
    void enterMinimum(float minimum);
    void enterMaximum(float maximum);
    void judgeSignedValues();
    void judgeMagnitudes();
    void setJudgment(const JudgmentSettings& settings);

    const MeterStatus& meter() const { return meter_; }
    const Judgment& judgment() const { return judgment_; }
    const RunSettings& runSettings() const { return settings_; }
    const RecordingRun& run() const { return run_; }
    const Readings& readings() const { return readings_; }
    const std::string& station() const { return station_; }
    const std::string& nextPart() const { return nextPart_; }
    RunState runState() const;
    bool recording() const { return runState() != RunState::Idle; }
    bool triggerArmed() const { return trigger_.armed; }
    // Three ticks in five read the port.
    bool nextTickReads() const { return tickInCycle_ % 2 == 0; }
    // The meter has had time to act on the last command.
    bool keysMayBeSent() const { return link_.sendGuardTicks == 0; }
    const LinkState& link() const { return link_; }
    // Why the link was given up; empty while it holds.
    const std::string& linkLoss() const { return linkLoss_; }
    // How openMeterPort ended, and the device it found.
    PortOpening portOpening() const { return portOpening_; }
    const std::string& device() const { return device_; }

private:
    bool statusReport(const StatusReport& report) override;
    void readingReport(const ReadingReport& report) override;

    void meterReportedOff();
    void meterReportedOn(uint8_t flags);
    void loadingEnded();
    void followMode(uint8_t mode);
    void tellMeter(MeterChange change, bool firstOffReport = false);
    // The reading display after a whole batch with readings.
    void showBatch(bool modeSettled);

    void readStep();
    bool readBatch();
    // Parses the link's batch buffer.
    ScanResult parseLinkBatch();
    void linkFailure(const std::string& reason);
    void interruptRun();
    void storeReadingsRead();
    void resumeRun();

    // Stores a reading. One of another mode than the file's samples ends the
    // file: no sample is shown in another mode's scale.
    ResultRecord storeSample(const TakenReading& taken, RecordKind kind, std::string_view part = {});
    // A record of the session's station and run, timed now.
    ResultRecord newRecord(RecordKind kind);
    const std::string& currentRunId();
    void beginRunId();
    void tellFileStarted();
    void tellRunState();
    void tellFileWritten(const SaveOutcome& outcome, const KeptFile& file, std::string_view takenName);
    void afterSampleStored();
    // The periodic samples due at this tick.
    void storeDueSamples();
    void continueInNextFile();
    void saveCurrentFile();
    void keptFileWritten(std::size_t index, const SaveOutcome& outcome);
    // Every end of a run: its file written, the meter's automatic power-off
    // given back and, unless the session ends, the trigger as it was.
    void endRun(RunEnd why);
    void setArmed(bool armed);
    void tellJudgment();
    // The judgment in force, on record in the current run once and again at every change.
    void recordJudgment();
    void tellProblem(const std::string& problem);
    void logRecord(const ResultRecord& record);

    template <typename Call>
    void tell(Call call) {
        for (SessionObserver* observer : observers_) call(*observer);
    }

    SerialPort& port_;
    Clock& clock_;
    DataFiles& files_;
    std::vector<SessionObserver*> observers_;
    std::vector<KeptFile> keptFiles_;

    LinkState link_;
    MeterStatus meter_;
    Readings readings_;
    RecordingRun run_;
    RunJournal journal_;
    Trigger trigger_;
    Judgment judgment_;
    RunSettings settings_;
    int64_t sampleLimit_ = 0;

    uint8_t tickInCycle_ = 0;
    std::string device_;
    PortOpening portOpening_ = PortOpening::NotFound;
    std::string linkLoss_;
    bool runAwaitsMeter_ = false;
    ResultsLog* results_ = nullptr;
    bool resultsFailing_ = false;  // told once until a line goes in again
    std::string station_;
    std::string runTag_;
    // Of the run, or of the captures outside a run; empty until one needs it.
    std::string runId_;
    std::string lastRunIdBase_;
    int runsWithSameBase_ = 0;
    int64_t seq_ = 0;
    RecordContext context_;
    std::optional<JudgedBy> judgmentOnRecord_;  // in the current run
    int64_t judgmentSeq_ = 0;
    RunState toldRunState_ = RunState::Idle;
    std::string nextPart_;
    bool closing_ = false;
    bool readingInBatch_ = false;
    // The readings of the batch being parsed, for the observers.
    ShownReading batchReadings_[kReadingsPerBatch];
    int batchReadingCount_ = 0;
};

}  // namespace vx
