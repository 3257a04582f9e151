/*
 * Takes the reading on display as a capture: colours the polarity and OK/NG indicators, shows the
 * value and returns the reading with the trigger mark added. capture_reading leads through these
 * steps; the limits and whether to judge at all come from RunSettings, the polarity choice from
 * TriggerJudgment. It does not look at armed, so the caller decides whether a capture may happen.
 */
#include "judge/trigger.h"

#include <cmath>
#include <cstdlib>

#include "meter/reading_text.h"
#include "record/recording_state.h"
#include "window/colours.h"
#include "window/control_ids.h"
#include "window/images.h"

namespace vx {
namespace {

constexpr int32_t kOverRangeMark = 500000;

// The mark points away from zero, so the sign survives: 120 becomes 120 + kTriggerMark and -120
// becomes -120 - kTriggerMark. Zero takes the negative branch.
int32_t trigger_sample(int32_t value, bool overRange) {
    const int32_t mark = kTriggerMark + (overRange ? kOverRangeMark : 0);
    return value > 0 ? value + mark : value - mark;
}

void show_polarity(const Readings& readings, uint8_t mode, Ui& ui) {
    // Both go grey first, so a reading of zero or an AC mode leaves no colour from the capture
    // before.
    ui.setAttribute(INDICATOR_CAPTURE_N, ATTR_TEXT_COLOR, kGrey);
    ui.setAttribute(INDICATOR_CAPTURE_S, ATTR_TEXT_COLOR, kGrey);
    if (mode > 1) return;  // AC has no polarity
    if (readings.latest > 0) ui.setAttribute(INDICATOR_CAPTURE_N, ATTR_TEXT_COLOR, kBlue);
    if (readings.latest < 0) ui.setAttribute(INDICATOR_CAPTURE_S, ATTR_TEXT_COLOR, kRed);
}

void grey_verdict(Ui& ui) {
    ui.setAttribute(INDICATOR_OK, ATTR_TEXT_COLOR, kGrey);
    ui.setAttribute(INDICATOR_NG, ATTR_TEXT_COLOR, kGrey);
}

// Single precision throughout, as the limits are held; a comparison that
// cannot be made (NaN) fails and gives NG.
bool within_limits(const TriggerJudgment& trigger, const Readings& readings, uint8_t mode,
                   const RunSettings& settings) {
    // A count of -125 is -12.5 in mode 0 and -1.25 in the others; by magnitude the sign is dropped
    // before the comparison.
    float x = static_cast<float>(readings.latest) / (mode == 0 ? 10.0f : 100.0f);
    if (!trigger.byPolarity) x = std::abs(x);
    return settings.minimum <= x && x <= settings.maximum;
}

void show_capture(const TriggerJudgment& trigger, const Readings& readings, uint8_t mode,
                  const RunSettings& settings, Ui& ui) {
    if (readings.overRange) {
        ui.setValue(DISPLAY_CAPTURE, std::string_view("-----"));
        // Greyed even when nothing is judged; over range counts as NG without a look at the
        // limits.
        grey_verdict(ui);
        if (settings.judge) ui.setAttribute(INDICATOR_NG, ATTR_TEXT_COLOR, kRed);
        return;
    }
    const std::string text = reading_text(std::abs(readings.latest), mode, readings.acX1Range);
    ui.setValue(DISPLAY_CAPTURE, std::string_view(text));
    if (!settings.judge) return;
    grey_verdict(ui);
    if (within_limits(trigger, readings, mode, settings)) ui.setAttribute(INDICATOR_OK, ATTR_TEXT_COLOR, kBlue);
    else ui.setAttribute(INDICATOR_NG, ATTR_TEXT_COLOR, kRed);
}

}  // namespace

bool toggle_trigger(TriggerJudgment& trigger, Ui& ui) {
    trigger.armed = !trigger.armed;
    if (!trigger.armed) ui.setAttribute(SW_TRIGGER, ATTR_IMAGE_FILE, std::string_view(img::kTrigger));
    return trigger.armed;
}

int32_t capture_reading(TriggerJudgment& trigger, const Readings& readings, uint8_t mode,
                        const RunSettings& settings, Ui& ui) {
    show_polarity(readings, mode, ui);
    trigger.capturedValue = readings.latest;
    show_capture(trigger, readings, mode, settings, ui);
    return trigger_sample(trigger.capturedValue, readings.overRange);
}

}  // namespace vx
