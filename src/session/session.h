#pragma once
// One connected meter: owns the state parts, routes each decoded event to the
// parts that react, and runs the tick, the start and the close.
#include <string>

#include "judge/trigger_judgment.h"
#include "link/frame.h"
#include "link/link_state.h"
#include "link/receive_scan.h"
#include "meter/meter_status.h"
#include "meter/readings.h"
#include "record/clock.h"
#include "record/data_files.h"
#include "window/launcher.h"
#include "session/port_finder.h"
#include "link/serial_port.h"
#include "window/ui.h"
#include "record/recording_state.h"
#include "record/run_journal.h"
#include "record/run_settings.h"
#include "session/blink_phases.h"
#include "session/session_observer.h"

namespace vx {

inline constexpr const char* kConnectErrorTitle = "Connect error";
inline constexpr const char* kConnectErrorText = "Check USB cable connection!";

struct SessionServices {
    Ui& ui;
    SerialPort& port;
    Clock& clock;
    DataFiles& files;
    Launcher& launcher;
    RunSettingsSource& settings;
    SessionObserver* observer = nullptr;  // none: nobody watches
};

enum class PortOpening { Open, NotFound, Failed };

// A batch holds one frame in five bytes at most.
inline constexpr int kReadingsPerBatch = (kBatchMax + kMeterFrameLength - 1) / kMeterFrameLength;

class Session : public UiEvents, private MeterEvents {
public:
    explicit Session(const SessionServices& services);

    // Every front end's first step: runs that did not end are saved from
    // their journals, before the port is opened or any run begins.
    void recoverLeftRuns();
    // Finds the meter's port and opens it; a popup says what went wrong.
    PortOpening openMeterPort(PortFinder& finder);
    // The displays as the window starts.
    void prepareDisplays();
    // Parses the batch in link.batch, as a read tick does; a frame cut off at
    // its end stays there for the next read.
    ScanResult parseBatch();
    // Every 0.1 s: reads the port on three ticks of five, blinks, samples.
    void tick();
    // The last step of every tick: a periodic run's sample when one is due.
    void samplingStep();
    // The capture gesture of the window: a right click or the trigger key.
    void captureReading();
    // Saves a running recording, lets the last frame leave, closes the port
    // and ends the event loop. Once: a second close while the first is still
    // going on (a signal during its popup) does nothing.
    void close();

    int controlEvent(int control, int event, int eventData1, int eventData2) override;
    int windowEvent(int event, int eventData1, int eventData2) override;

    // Why the link was given up; empty while it holds.
    const std::string& linkLoss() const { return linkLoss_; }
    // How openMeterPort ended, and the device it found.
    PortOpening portOpening() const { return portOpening_; }
    const std::string& device() const { return device_; }

    LinkState link;
    MeterStatus meter;
    Readings readings;
    RecordingRun run;
    RunJournal journal;
    TriggerJudgment trigger;
    BlinkPhases phases;

private:
    bool statusReport(const StatusReport& report) override;
    void readingReport(const ReadingReport& report) override;
    ShownReading shownReading() const;
    // After a batch: its readings, when the display took them with their mode settled.
    void tellReadings(bool modeSettled);
    void tellJudgment();

    // A control's commit, by the user.
    void pressControl(int control);
    void meterReportedOff();
    void meterReportedOn(uint8_t flags);
    void loadingEnded();

    void readStep();
    bool readBatch();
    void linkFailure(const std::string& reason);
    void blinkStep();

    void pressRecord();
    void startRun();
    // Ends the run as a stop by the user does: with its file, "Trig Only"
    // given back and, after a trigger-only run, the trigger as it was.
    void endRunWithSaving();
    void finishRun();
    // Stores a reading. One of another mode than the file's samples ends the
    // file: no sample is shown in another mode's scale.
    void storeSample(const TakenReading& reading);
    void continueInNextFile();
    void pressTrigger();
    void showTriggerHint();
    void afterSampleStored();

    Ui& ui_;
    SerialPort& port_;
    Clock& clock_;
    DataFiles& files_;
    Launcher& launcher_;
    RunSettingsSource& settings_;
    std::string device_;
    PortOpening portOpening_ = PortOpening::NotFound;
    bool readingInBatch_ = false;
    std::string linkLoss_;
    bool closing_ = false;
    bool triggerHintShown_ = false;
    SessionObserver& observer_;
    // The readings of the batch being parsed, for the observer.
    ShownReading batchReadings_[kReadingsPerBatch];
    int batchReadingCount_ = 0;
    JudgmentLimits judgmentTold_;
};

// What every front end does once the meter's port is open: the window loaded,
// the displays prepared and the tick started. False when the window cannot be loaded.
bool start_session(Session& session, Ui& ui);

// Start-up of the window program after the toolkit is ready, the event loop and
// the end. The exit status: -1 when the meter's port cannot be found or opened.
int run_window(Session& session, Ui& ui, PortFinder& finder);

}  // namespace vx
