#include "session/session.h"

#include "judge/limits.h"
#include "judge/trigger.h"
#include "link/command.h"
#include "link/frame.h"
#include "meter/meter_keys.h"
#include "meter/reading_frame.h"
#include "meter/status_report.h"
#include "record/recording_run.h"
#include "record/spreadsheet_opener.h"
#include "window/control_ids.h"
#include "window/images.h"

namespace vx {

Session::Session(const SessionServices& services)
    : ui_(services.ui),
      port_(services.port),
      clock_(services.clock),
      files_(services.files),
      launcher_(services.launcher),
      settings_(services.settings) {
    ui_.setEventHandler(this);
}

int Session::controlEvent(int control, int event, int, int) {
    if (control == TICK_TIMER) {
        if (event == EVENT_TIMER_TICK) tick();
        return 0;
    }
    if (event != EVENT_COMMIT) return 0;
    switch (control) {
    case SW_POWER: press_power(link, port_); break;
    case SW_HOLD: press_hold(link, port_); break;
    case SW_MODE: press_mode(link, port_, meter, readings, ui_); break;
    case SW_ZERO: press_zero(link, port_, ui_); break;
    case SW_TRIGGER: pressTrigger(); break;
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
    return 0;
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
    return 0;
}

void Session::parseBatch() {
    readings.pendingCount = 0;
    readingInBatch_ = false;
    if (scan_batch(link.batch, link.batchLength, *this, link.frames) == ScanEnd::Stopped) return;
    if (readingInBatch_) show_latest_reading(readings, meter, ui_);
    if (run.awaitingFirstReading && run.running && readings.pendingCount) run.awaitingFirstReading = false;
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
    apply_error_code(meter, report.errorCode, ui_);
    return true;
}

void Session::readingReport(const ReadingReport& report) {
    if (!meter.poweredOn) return;
    take_reading(readings, meter, report);
    readingInBatch_ = true;
}

void Session::meterReportedOff() {
    if (meter.poweredOn) {
        // The samples taken so far are kept: the run ends as a stop does.
        if (run.running) endRunWithSaving();
        show_switched_off(meter, ui_);
        trigger.armed = false;
        set_judgment_ranges(trigger, MODE_DC_X1, ui_);
    }
    note_reported_off(meter, ui_);
}

void Session::meterReportedOn(uint8_t flags) {
    show_switched_on(meter, ui_);
    if (flags & STATUS_LOADING) {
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

void Session::pressRecord() {
    if (meter.errorReported || run.awaitingFirstReading) return;
    if (run.running) endRunWithSaving();
    else startRun();
}

void Session::startRun() {
    begin_run(run, settings_.current(), clock_, ui_);
    readings.pendingCount = 0;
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
    finishRun(true);
    ui_.setAttribute(CHECK_TRIG_ONLY, ATTR_DIMMED, 0);
    if (!run.triggerOnly) return;
    trigger.armed = trigger.armedBeforeRun;
    if (!trigger.armed) ui_.setAttribute(SW_TRIGGER, ATTR_IMAGE_FILE, std::string_view(img::kTrigger));
}

void Session::finishRun(bool save) {
    if (finish_run(run, save, fileSettings(), files_, ui_)) send_command(link, port_, CMD_AUTO_OFF);
}

void Session::pressTrigger() {
    if (meter.errorReported) return;
    if (toggle_trigger(trigger, ui_)) run.triggerSamples = 0;
}

void Session::captureReading() {
    if (!trigger.armed) return;
    const int32_t sample = capture_reading(trigger, readings, meter.mode, settings_.current(), ui_);
    if (!run.running) return;
    append_sample(run, sample, ui_);
    // Trigger-only files have no measured time to correct.
    run.triggerSamples = run.triggerOnly ? 0 : run.triggerSamples + 1;
    afterSampleStored();
}

void Session::afterSampleStored() {
    if (run.sampleCount >= kFileSamples) {
        continue_in_next_file(run, fileSettings(), files_, clock_, ui_);
        readings.pendingCount = 0;
    }
    // During a meter error the run ends right after its sample, with its file.
    if (meter.errorReported) endRunWithSaving();
}

FileSettings Session::fileSettings() { return FileSettings{settings_.current(), meter.mode, trigger.byPolarity}; }

}  // namespace vx
