#include <algorithm>
#include <string_view>

#include "meter/display_texts.h"
#include "record/periodic_sampling.h"
#include "session/session.h"
#include "window/colours.h"
#include "window/control_ids.h"
#include "window/images.h"

namespace vx {
namespace {

constexpr uint8_t kTicksPerCycle = 5;      // the blink step closes each cycle: 0.5 s
constexpr uint8_t kSilentReadTicks = 6;    // the fifth empty read tick after bytes
constexpr uint8_t kWatchdogCap = 255;
constexpr std::string_view kLoadingBlank = "     ";

bool is_read_tick(uint8_t tickInCycle) { return tickInCycle % 2 == 0; }

// Flips a blink phase and tells the new one.
bool flip(bool& phase) {
    phase = !phase;
    return phase;
}

}  // namespace

void Session::tick() {
    if (is_read_tick(phases.tickInCycle)) readStep();
    if (++phases.tickInCycle == kTicksPerCycle) {
        phases.tickInCycle = 0;
        blinkStep();
    }
    samplingStep();
}

void Session::samplingStep() {
    TakenReading reading;
    if (periodic_sample_due(run, readings, reading)) {
        storeSample(reading);
        afterSampleStored();
    }
    journal_sync_step(journal, ui_);
}

void Session::readStep() {
    if (!readBatch()) {
        linkFailure("the port failed: " + port_.errorText());
    } else {
        if (link.silentReadTicks < kWatchdogCap) ++link.silentReadTicks;
        // Bytes that never make a valid frame (a wrong device, a wrong rate)
        // are no sign of life.
        if (link.silentReadTicks >= kSilentReadTicks)
            linkFailure(link.bytesWithoutFrame ? "no valid frame" : "the meter fell silent");
    }
    if (link.sendGuardTicks > 0) --link.sendGuardTicks;
}

// Reads what waits, up to a whole batch behind a carried frame start, and
// parses it. False when the port fails.
bool Session::readBatch() {
    const int waiting = port_.bytesWaiting();
    if (waiting < 0) return false;
    const int wanted = std::min(waiting, kBatchMax - link.carried);
    if (wanted == 0) return true;
    const int got = port_.read(link.batch + link.carried, wanted);
    if (got < 0) return false;
    link.batchLength = link.carried + got;
    const ScanResult scan = parseBatch();
    // What waited beyond a whole batch is a stale burst by now.
    if (waiting > wanted) port_.flushInput();
    if (scan.validFrames > 0) {
        link.silentReadTicks = 0;
        link.bytesWithoutFrame = false;
    } else if (got > 0) {
        link.bytesWithoutFrame = true;
    }
    return true;
}

void Session::linkFailure(const std::string& reason) {
    linkLoss_ = reason;
    ui_.setAttribute(TICK_TIMER, ATTR_ENABLED, 0);
    // The samples of a running recording are written before the program ends.
    if (run.running) finishRun();
    ui_.showMessage(kConnectErrorTitle, kConnectErrorText);
    ui_.quitEventLoop(0);
}

void Session::blinkStep() {
    if (meter.poweredOn && meter.loading)
        ui_.setValue(DISPLAY_READING, flip(phases.loadingBlank) ? kLoadingBlank : kNoValueText);
    if (run.running) ui_.setAttribute(TITLE_RECORD, ATTR_TEXT_COLOR, flip(phases.recordLit) ? kRed : kWhite);
    if (trigger.armed)
        ui_.setAttribute(SW_TRIGGER, ATTR_IMAGE_FILE, flip(phases.triggerLit) ? img::kTriggerLit : img::kTrigger);
    if (trigger.limitsCrossed)
        ui_.showImage(PICTURE_LIMITS_ALARM, flip(phases.alarmLit) ? img::kLimitsCrossed : img::kLimitsInOrder);
}

}  // namespace vx
