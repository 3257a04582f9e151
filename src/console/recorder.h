#pragma once
// A recording without a window, on the session's commands and events: it
// waits for the meter, sets the run up as the options say, starts it, and
// ends it when the options, a signal or the meter say so.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/record_stream.h"
#include "console/record_options.h"
#include "console/status_line.h"
#include "quality/lot_capture.h"
#include "session/port_finder.h"
#include "session/session.h"

namespace vx {

struct RecorderServices {
    SerialPort& port;
    Clock& clock;
    DataFiles& files;
    PortFinder& finder;
    Console& console;
    ResultsLog* results;   // null: captures are not logged
    RecordStream* stream;  // null: no --output
    // Told every event of every session, after the recorder (a publisher).
    std::vector<SessionObserver*> observers = {};
    // Tells this program's runs apart from another's begun in the same second.
    std::string runTag = {};
};

enum ExitStatus : int { kExitDone = 0, kExitError = 1, kExitUsage = 2, kExitLinkLost = 3 };

class Recorder : private SessionObserver {
public:
    Recorder(const RecordOptions& options, const RecorderServices& services);
    ~Recorder() override;

    // Finds and opens the meter's port; false, and finished, when the port
    // cannot be found or opened.
    bool start();
    // Every 0.1 s; `nowMs` on a clock that never goes back.
    void tick(int64_t nowMs);
    // SIGUSR1: the reading is captured, as the window's trigger key does.
    void capture();
    // A line of standard input: a capture with its text as the part ID. Lines
    // that come before the recording begins wait for it, and are taken a tick apart.
    void captureLine(std::string part);
    // Standard input ended: a trigger-only run ends once its lines are captured.
    void inputEnded();
    // Ctrl+C, SIGTERM or SIGHUP: the run ends with its file saved.
    void stop();

    bool finished() const { return phase_ == Phase::Finished; }
    int exitStatus() const { return exitStatus_; }
    // Samples stored since the recording began, all files together.
    int64_t samplesStored() const { return samplesStored_; }
    // The data files written, in order.
    const std::vector<std::string>& filesWritten() const { return filesWritten_; }
    const Session& session() const { return *session_; }

private:
    enum class Phase { WaitingForMeter, Zeroing, Recording, EndedByMeter, Reconnecting, Finished };

    void readingShown(const ReadingShown& shown) override;
    void captureJudged(const ResultRecord& record) override;
    void judgmentRecorded(const ResultRecord& record) override;
    void keySent(MeterKey key) override;
    void fileStarted(const ResultRecord& file) override;
    void sampleStored(const ResultRecord& record) override;
    void fileWritten(const FileWritten& written) override;
    void fileFailed(const FileFailed& failed) override;
    void runEnded(RunEnd why) override;
    void notice(const Notice& notice) override;

    void waitForMeter();
    void setUpRun();
    void zeroThenRecord();
    void startRecording();
    void recordingStep();
    void leaveLostLink();
    void reconnect();
    bool stopDue() const;
    void noteOnce(const std::string& line);
    void closeSession(int status);
    // Files the data folder did not take: tried there again, then in the
    // fallback folders; what no folder takes stays in its journal.
    void saveKeptFiles();
    void finish(int status);
    std::string endLine() const;
    void takeWaitingLine();
    void streamLine(const ResultRecord& record);

    RecordOptions options_;
    RecorderServices services_;
    std::unique_ptr<Session> session_;
    Phase phase_ = Phase::WaitingForMeter;
    Phase resumePhase_ = Phase::WaitingForMeter;  // once a lost meter is back
    int exitStatus_ = kExitDone;
    int endStatus_ = kExitDone;  // of a run the meter ended
    int64_t nowMs_ = 0;
    int64_t startMs_ = 0;
    bool recordingBegun_ = false;
    bool readingsFlow_ = false;  // readings came from the meter once it was ready
    bool zeroSent_ = false;
    int64_t samplesStored_ = 0;
    std::vector<std::string> filesWritten_;
    std::vector<std::string> filesFailed_;     // paths in the data folder
    std::vector<std::string> savedElsewhere_;  // paths outside it
    std::string currentFile_;
    std::string readingText_;  // as the window's reading display would show it
    Pole pole_ = Pole::None;
    int ticksSinceLoss_ = 0;
    bool announceNextFile_ = false;  // the continuation file after a lost meter came back
    std::string lastNote_;
    std::deque<std::string> waitingParts_;
    bool inputEnded_ = false;
    bool streamFailed_ = false;
    bool streamHeaderWritten_ = false;
    std::vector<LotCapture> captures_;
    FrameRate frameRate_;
};

}  // namespace vx
