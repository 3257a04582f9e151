#include "session/session.h"

#include <cstring>

#include "judge/limits.h"
#include "judge/trigger.h"
#include "link/command.h"
#include "link/frame.h"
#include "meter/meter_keys.h"
#include "meter/reading_frame.h"
#include "meter/status_report.h"
#include "record/csv_text.h"
#include "record/recording_run.h"
#include "window/spreadsheet_opener.h"
#include "window/control_ids.h"
#include "window/images.h"
#include "window/window_table.h"

namespace vx {
namespace {

SessionObserver& nobody_watches() {
    static SessionObserver nobody;
    return nobody;
}

}  // namespace

Session::Session(const SessionServices& services)
    : ui_(services.ui),
      port_(services.port),
      clock_(services.clock),
      files_(services.files),
      launcher_(services.launcher),
      settings_(services.settings),
      observer_(services.observer ? *services.observer : nobody_watches()) {
    ui_.setEventHandler(this);
}

int Session::controlEvent(int control, int event, int, int) {
    if (control == TICK_TIMER && event == EVENT_TIMER_TICK) tick();
    else if (control != TICK_TIMER && event == EVENT_COMMIT) pressControl(control);
    showTriggerHint();
    return 0;
}

void Session::pressControl(int control) {
    switch (control) {
    case SW_POWER: press_power(link, port_); break;
    case SW_HOLD: press_hold(link, port_); break;
    case SW_MODE: press_mode(link, port_, meter, readings, ui_); break;
    case SW_ZERO: press_zero(link, port_, ui_); break;
    case SW_TRIGGER:
        if (!meter.errorReported) toggle_trigger(trigger, ui_);
        break;
    case SW_RECORD: pressRecord(); break;
    case SW_OPEN_DATA: open_in_spreadsheet(ui_, files_, launcher_); break;
    case NUM_RECORD_CYCLE: round_record_cycle_entry(ui_); break;
    case CHECK_TRIG_ONLY: toggle_trigger_only(run, ui_); break;
    case NUM_MIN: check_minimum_entry(trigger, meter.mode, ui_); break;
    case NUM_MAX: check_maximum_entry(trigger, meter.mode, ui_); break;
    case OPTION_POLARITY: judge_by_polarity(trigger, meter.mode, ui_); break;
    case OPTION_MAGNITUDE: judge_by_magnitude(trigger, meter.mode, ui_); break;
    default: break;
    }
}

int Session::windowEvent(int event, int eventData1, int) {
    switch (event) {
    case EVENT_RIGHT_CLICK: captureReading(); break;
    case EVENT_KEYPRESS:
        if (eventData1 == kTriggerKeyCode) captureReading();
        break;
    case EVENT_CLOSE: close(); break;
    default: break;
    }
    showTriggerHint();
    return 0;
}

ScanResult Session::parseBatch() {
    readings.inBatch = 0;
    readingInBatch_ = false;
    batchReadingCount_ = 0;
    const ScanResult scan = scan_batch(link.batch, link.batchLength, *this);
    link.frames.valid += static_cast<uint32_t>(scan.validFrames);
    link.frames.badCheck += static_cast<uint32_t>(scan.badCheckFrames);
    link.carried = link.batchLength - scan.consumed;
    if (link.carried > 0) std::memmove(link.batch, link.batch + scan.consumed, link.carried);
    if (scan.end == ScanEnd::WholeBatch && readingInBatch_) {
        const bool modeSettled = readings.displayUpdatesToSkip == 0;
        show_latest_reading(readings, meter, ui_);
        tellReadings(modeSettled);
    }
    return scan;
}

bool Session::statusReport(const StatusReport& report) {
    if (report.flags != meter.lastStatusFlags) {
        // lastStatusFlags keeps only reports of a meter that is on, so every
        // report of the meter off comes here, and its error code goes unread.
        if (!(report.flags & STATUS_POWER)) {
            meterReportedOff();
            return false;
        }
        meterReportedOn(report.flags);
    }
    const bool errorBefore = meter.errorReported;
    apply_error_code(meter, report.errorCode, ui_);
    if (meter.errorReported && !errorBefore) observer_.meterError(report.errorCode);
    return true;
}

void Session::readingReport(const ReadingReport& report) {
    if (!meter.poweredOn) return;
    take_reading(readings, meter, report);
    readingInBatch_ = true;
    if (!meter.loading && !meter.errorReported) batchReadings_[batchReadingCount_++] = shownReading();
}

void Session::meterReportedOff() {
    if (meter.poweredOn) {
        // The samples taken so far are kept: the run ends as a stop does.
        if (run.running) endRunWithSaving();
        show_switched_off(meter, ui_);
        trigger.armed = false;
        set_judgment_ranges(trigger, MODE_DC_X1, ui_);
        observer_.meterOff();
    }
    note_reported_off(meter, ui_);
}

void Session::meterReportedOn(uint8_t flags) {
    show_switched_on(meter, ui_);
    if (flags & STATUS_LOADING) {
        if (!meter.loading) observer_.meterLoading();
        show_loading(meter, ui_);
    } else {
        if (meter.loading) loadingEnded();
        meter.loading = false;
    }
    if (!meter.loading && meter.readySincePowerOn) {
        apply_status_flags(meter, readings, flags, ui_);
        set_judgment_ranges(trigger, meter.mode, ui_);
    }
    meter.lastStatusFlags = flags;
}

void Session::loadingEnded() {
    // A run still going when the meter comes out of loading is ended as a stop
    // by the user does, with its file. The meter has just restarted with its
    // automatic power-off as it reports it: toggling it back now would switch
    // it the wrong way.
    if (run.running) {
        run.restoreAutoOff = false;
        endRunWithSaving();
    }
    show_loading_ended(meter, readings, run.triggerOnly, ui_);
    run.running = false;
    run.sampleCount = 0;
}

// A running recording always stops, whatever the meter sends or reports.
void Session::pressRecord() {
    if (run.running) endRunWithSaving();
    else if (!meter.errorReported) startRun();
}

void Session::startRun() {
    begin_run(run, settings_.current(), clock_, ui_);
    keep_latest_batch(readings);
    observer_.recordingStarted();
    if (run.triggerOnly) {
        trigger.armedBeforeRun = trigger.armed;
        trigger.armed = true;
    }
    if (meter.autoOffEnabled) {
        // The meter must not switch itself off in the middle of a run.
        run.restoreAutoOff = true;
        send_command(link, port_, CMD_AUTO_OFF);
    }
}

void Session::endRunWithSaving() {
    finishRun();
    ui_.setAttribute(CHECK_TRIG_ONLY, ATTR_DIMMED, 0);
    if (!run.triggerOnly) return;
    trigger.armed = trigger.armedBeforeRun;
    if (!trigger.armed) ui_.setAttribute(SW_TRIGGER, ATTR_IMAGE_FILE, std::string_view(img::kTrigger));
}

void Session::finishRun() {
    if (finish_run(run, journal, files_, ui_)) send_command(link, port_, CMD_AUTO_OFF);
    observer_.recordingEnded();
}

// Any event may arm or disarm the trigger; while it is armed the title says
// how to capture.
void Session::showTriggerHint() {
    if (trigger.armed == triggerHintShown_) return;
    triggerHintShown_ = trigger.armed;
    ui_.setWindowTitle(trigger.armed ? kArmedWindowTitle : kWindowTitle);
}

void Session::captureReading() {
    if (!trigger.armed) return;
    const Capture capture = capture_reading(trigger, readings, meter.mode, settings_.current(), ui_);
    observer_.captureTaken(shownReading(), capture.verdict);
    if (!run.running) return;
    storeSample(TakenReading{capture.sample, readings.latestMode, readings.readingsTaken});
    // Trigger-only files have no measured time to correct.
    run.triggerSamples = run.triggerOnly ? 0 : run.triggerSamples + 1;
    afterSampleStored();
}

void Session::storeSample(const TakenReading& reading) {
    if (run.sampleCount > 0 && !same_file_mode(run.file.mode, reading.mode)) continueInNextFile();
    if (run.sampleCount == 0) {
        run.file = FileSettings{settings_.current(), reading.mode, trigger.byPolarity};
        run.fileFirstReading = reading.number;
    }
    append_sample(run, reading.value, journal, files_, ui_);
}

void Session::continueInNextFile() {
    continue_in_next_file(run, journal, files_, clock_, ui_);
}

void Session::afterSampleStored() {
    if (run.sampleCount >= kFileSamples) continueInNextFile();
    // During a meter error the run ends right after its sample, with its file.
    if (meter.errorReported) endRunWithSaving();
}

}  // namespace vx
