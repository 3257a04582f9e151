#include "console/recorder.h"

#include "posix/port_open_report.h"
#include "record/recording_state.h"
#include "window/control_ids.h"

namespace vx {
namespace {

constexpr int64_t kTickMs = 100;
// How often a lost meter's port is looked for: twice a second.
constexpr int kReconnectEveryTicks = 5;

bool ready(const MeterStatus& meter) {
    return meter.poweredOn && !meter.loading && meter.readySincePowerOn && !meter.errorReported;
}

std::string error_text(const MeterStatus& meter) {
    return "the meter reports error " + std::to_string(meter.errorCode);
}

}  // namespace

Recorder::Recorder(const RecordOptions& options, const RecorderServices& services)
    : options_(options), services_(services), settings_(options.run) {}

Recorder::~Recorder() = default;

void Recorder::newSession() {
    // Large: a file's samples live in it.
    session_ = std::make_unique<Session>(SessionServices{services_.ui, services_.port, services_.clock,
                                                         services_.files, services_.launcher, settings_});
}

bool Recorder::start() {
    newSession();
    session_->recoverLeftRuns();
    const PortOpening opening = session_->openMeterPort(services_.finder);
    if (opening == PortOpening::Failed)
        report_open_failure(session_->device(), services_.port.errorText(),
                            [this](const std::string& line) { services_.console.error(line); });
    if (opening != PortOpening::Open || !start_session(*session_, services_.ui)) {
        finish(kExitError);
        return false;
    }
    phase_ = Phase::WaitingForMeter;
    return true;
}

void Recorder::tick(int64_t nowMs) {
    nowMs_ = nowMs;
    if (phase_ == Phase::Finished) return;
    if (phase_ == Phase::Reconnecting) return reconnect();
    services_.ui.tick();
    countSamples();
    if (!session_->linkLoss().empty()) return linkLost();
    switch (phase_) {
    case Phase::WaitingForMeter: waitForMeter(); break;
    case Phase::Zeroing: zeroThenRecord(); break;
    case Phase::Recording: recordingStep(); break;
    case Phase::EndedByMeter:
        // Closed once the meter has had the time to take the run's last command.
        if (session_->link.sendGuardTicks == 0) closeSession(endStatus_);
        break;
    case Phase::Reconnecting:
    case Phase::Finished: break;
    }
}

void Recorder::capture() {
    if (phase_ != Phase::Recording) return;
    services_.ui.keyPress(kTriggerKeyCode);
    countSamples();
    if (stopDue()) closeSession(kExitDone);
}

void Recorder::stop() {
    if (phase_ == Phase::Finished) return;
    if (phase_ == Phase::Reconnecting) return finish(kExitDone);
    closeSession(phase_ == Phase::EndedByMeter ? endStatus_ : kExitDone);
}

void Recorder::waitForMeter() {
    const MeterStatus& meter = session_->meter;
    // The run starts once the ready meter's readings come, as a user starts
    // it once the display runs: its first sample is one of them.
    if (ready(meter) && session_->readings.inBatch > 0) readingsFlow_ = true;
    if (ready(meter) && readingsFlow_) return setUpRun();
    std::string state;
    if (meter.offReportSeen && !meter.poweredOn) state = "the meter is switched off";
    else if (meter.poweredOn && meter.errorReported) state = error_text(meter);
    if (state.empty()) return;
    // Only a meter found so at the start ends the program; later it is waited for.
    if (options_.noWait && !recordingBegun_) {
        services_.console.error(state);
        return closeSession(kExitError);
    }
    noteOnce(meter.poweredOn ? state + "; waiting for the error to clear…"
                             : "waiting for the meter to be switched on…");
}

// Every step leaves what is already so as it is: a press that does not take
// is tried again at the next tick.
void Recorder::setUpRun() {
    const std::string misfit = check_options_for_mode(options_, session_->meter.mode);
    if (!misfit.empty()) {
        services_.console.error(misfit);
        return closeSession(kExitUsage);
    }
    HeadlessUi& ui = services_.ui;
    if (session_->run.triggerOnly != options_.triggerOnly) ui.toggleBox(CHECK_TRIG_ONLY);
    if (session_->trigger.byPolarity != options_.byPolarity)
        ui.toggleBox(options_.byPolarity ? OPTION_POLARITY : OPTION_MAGNITUDE);
    // A trigger-only run arms the trigger itself; a periodic run takes captures once it is armed.
    if (!options_.triggerOnly && !session_->trigger.armed) ui.commit(SW_TRIGGER);
    // ZERO once, before the first run: a meter that comes back may sit in a field.
    if (options_.zero && !zeroSent_) {
        phase_ = Phase::Zeroing;
        return zeroThenRecord();
    }
    pressRecord();
}

void Recorder::zeroThenRecord() {
    const LinkState& link = session_->link;
    if (link.sendGuardTicks != 0) return;
    if (zeroSent_) return pressRecord();
    services_.ui.commit(SW_ZERO);
    zeroSent_ = link.sendGuardTicks != 0;
}

void Recorder::pressRecord() {
    if (!services_.ui.commit(SW_RECORD) || !session_->run.running) return;
    phase_ = Phase::Recording;
    if (!recordingBegun_) startMs_ = nowMs_;
    recordingBegun_ = true;
    lastNote_.clear();
    DataFiles& files = services_.files;
    services_.console.note("recording into " + files.join(files.dataDirectory(), session_->run.fileName));
}

void Recorder::recordingStep() {
    if (!session_->run.running) return runEndedByMeter();
    if (stopDue()) return closeSession(kExitDone);
    const double rate = frameRate_.update(nowMs_, session_->link.frames.valid);
    services_.console.status(
        status_line(*session_, {services_.ui.text(DISPLAY_READING), samplesStored(), rate}));
}

void Recorder::runEndedByMeter() {
    const MeterStatus& meter = session_->meter;
    endStatus_ = meter.errorReported ? kExitError : kExitDone;
    if (meter.errorReported)
        services_.console.error(error_text(meter) + ": the run has ended");
    else
        services_.console.note(meter.poweredOn ? "the meter restarted: the run has ended"
                                               : "the meter was switched off: the run has ended");
    phase_ = Phase::EndedByMeter;
}

// The session has saved the run and told the loss; the port is left to the program.
void Recorder::linkLost() {
    services_.console.error("the link to the meter was lost: " + session_->linkLoss());
    services_.port.close();
    if (!options_.reconnect) return finish(kExitLinkLost);
    services_.console.note("waiting for the meter to come back…");
    phase_ = Phase::Reconnecting;
    ticksSinceLoss_ = 0;
}

void Recorder::reconnect() {
    if (stopDue()) return finish(kExitDone);
    if (++ticksSinceLoss_ % kReconnectEveryTicks != 0) return;
    std::string device;
    if (!services_.finder.findMeterPort(device) || services_.port.open(device) != 0) return;
    samplesInEndedFiles_ += samplesInFile_;
    samplesInFile_ = 0;
    newSession();
    readingsFlow_ = false;
    if (!start_session(*session_, services_.ui)) return closeSession(kExitError);
    services_.console.note("the meter is back on " + device + "; the recording goes on in a new file");
    phase_ = Phase::WaitingForMeter;
}

// A full file is followed by the next one, which starts again from zero.
void Recorder::countSamples() {
    const int count = session_->run.sampleCount;
    if (count < samplesInFile_ && session_->run.running) samplesInEndedFiles_ += kFileSamples;
    samplesInFile_ = count;
}

bool Recorder::stopDue() const {
    if (!recordingBegun_) return false;
    // Half a tick early rather than a whole tick late: a tick may wake a little early.
    if (options_.durationMs && nowMs_ - startMs_ + kTickMs / 2 >= *options_.durationMs) return true;
    return options_.samples && samplesStored() >= *options_.samples;
}

void Recorder::noteOnce(const std::string& line) {
    if (line == lastNote_) return;
    lastNote_ = line;
    services_.console.note(line);
}

// As the window's close: a running run is saved, its last frame leaves, the port closes.
void Recorder::closeSession(int status) {
    services_.ui.close();
    finish(status);
}

void Recorder::finish(int status) {
    phase_ = Phase::Finished;
    exitStatus_ = status;
    if (recordingBegun_)
        services_.console.note(std::to_string(samplesStored()) + " samples recorded into " +
                               services_.files.dataDirectory());
}

}  // namespace vx
