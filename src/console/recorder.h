#pragma once
// A recording without a window. The recorder works the window's controls as a
// user would: it waits for the meter, sets the run up as the options say,
// presses record, and ends the run when the options, a signal or the meter
// say so, so that the session runs exactly the window's run.
#include <cstdint>
#include <memory>
#include <string>

#include "console/console.h"
#include "console/headless_ui.h"
#include "session/port_finder.h"
#include "console/record_options.h"
#include "console/status_line.h"
#include "session/session.h"

namespace vx {

struct RecorderServices {
    HeadlessUi& ui;
    SerialPort& port;
    Clock& clock;
    DataFiles& files;
    Launcher& launcher;
    PortFinder& finder;
    Console& console;
};

enum ExitStatus : int { kExitDone = 0, kExitError = 1, kExitUsage = 2, kExitLinkLost = 3 };

class Recorder {
public:
    Recorder(const RecordOptions& options, const RecorderServices& services);
    ~Recorder();

    // Finds and opens the meter's port and starts the session; false, and
    // finished, when the port cannot be found or opened.
    bool start();
    // Every 0.1 s; `nowMs` on a clock that never goes back.
    void tick(int64_t nowMs);
    // Enter or SIGUSR1: the reading is captured, as the window's trigger key does.
    void capture();
    // Ctrl+C, SIGTERM or SIGHUP: the run ends as the window's close ends it.
    void stop();

    bool finished() const { return phase_ == Phase::Finished; }
    int exitStatus() const { return exitStatus_; }
    // Samples stored since the recording began, all files together.
    int64_t samplesStored() const { return samplesInEndedFiles_ + samplesInFile_; }
    const Session& session() const { return *session_; }

private:
    enum class Phase { WaitingForMeter, Zeroing, Recording, EndedByMeter, Reconnecting, Finished };

    void newSession();
    void waitForMeter();
    void setUpRun();
    void zeroThenRecord();
    void pressRecord();
    void recordingStep();
    void runEndedByMeter();
    void linkLost();
    void reconnect();
    void countSamples();
    bool stopDue() const;
    void noteOnce(const std::string& line);
    void closeSession(int status);
    void finish(int status);

    RecordOptions options_;
    RecorderServices services_;
    OptionRunSettings settings_;
    std::unique_ptr<Session> session_;
    Phase phase_ = Phase::WaitingForMeter;
    int exitStatus_ = kExitDone;
    int endStatus_ = kExitDone;  // of a run the meter ended
    int64_t nowMs_ = 0;
    int64_t startMs_ = 0;
    bool recordingBegun_ = false;
    bool readingsFlow_ = false;  // readings came from the meter once it was ready
    bool zeroSent_ = false;
    int64_t samplesInEndedFiles_ = 0;
    int samplesInFile_ = 0;
    int ticksSinceLoss_ = 0;
    std::string lastNote_;
    FrameRate frameRate_;
};

}  // namespace vx
