/*
 * Keeps the two limit fields of the window in the range and step of the measuring mode and tells
 * when they cross. The fields themselves hold the limits: the functions read them from the Ui and
 * write them back, while TriggerJudgment receives the polarity choice and the crossed flag. A
 * change of polarity or mode first settles the fields' ranges, then ends in check_maximum_entry,
 * so that the crossing and its picture are judged anew.
 */
#include "judge/limits.h"

#include <cmath>

#include "window/control_ids.h"
#include "window/images.h"

namespace vx {
namespace {

// Range of both limit fields in a DC mode when the signed value is judged;
// the minimum is 0.0 when magnitudes are.
constexpr LimitRange kSignedDcRanges[] = {{-3000.0, 3000.0, 1}, {-300.0, 300.0, 2}};
constexpr LimitRange kAcRange = {0.0, 1500.0, 2};
constexpr double kOptionMaximum = 3000.0;
constexpr uint8_t kModeDcX1 = 0;
constexpr uint8_t kModeDcX10 = 1;
constexpr uint8_t kModeAcX10 = 3;
constexpr double kDcX10Limit = 300.0;

float field(Ui& ui, int control) {
    float v = 0.0f;
    ui.getValue(control, v);
    return v;
}

// Leaves the digits alone, unlike apply_range: choosing a polarity does not change the mode's
// step.
void set_range(Ui& ui, double minimum, double maximum) {
    for (int control : {NUM_MIN, NUM_MAX}) {
        ui.setAttribute(control, ATTR_MIN_VALUE, minimum);
        ui.setAttribute(control, ATTR_MAX_VALUE, maximum);
    }
}

void to_magnitudes(Ui& ui) {
    for (int control : {NUM_MIN, NUM_MAX})
        ui.setValue(control, static_cast<double>(std::fabs(field(ui, control))));
}

void choose_polarity(TriggerJudgment& judgment, Ui& ui, bool bySign) {
    judgment.byPolarity = bySign;
    ui.setValue(OPTION_POLARITY, bySign ? 1 : 0);
    ui.setValue(OPTION_MAGNITUDE, bySign ? 0 : 1);
}

// Cuts v toward zero to the limit step of the mode. The nudge keeps a value
// whose single-precision form lies just below a step on that step.
float limit_step(float v, uint8_t mode) {
    const double nudge = mode == kModeDcX10 ? 0.00001 : 0.0001;
    if (v > 0) v = static_cast<float>(v + nudge);
    else if (v < 0) v = static_cast<float>(v - nudge);
    const bool tenths = mode == kModeDcX1;
    const float factor = tenths ? 10.0f : 100.0f;
    const double divisor = tenths ? 10.0 : 100.0;
    // In mode 0, 12.37 becomes 12.3701, times 10 is 123.701, the cast leaves 123 and the result is
    // 12.3; -12.37 gives -12.3 the same way.
    const auto k = static_cast<int>(v * factor);
    v = static_cast<float>(k / divisor);
    if (mode == kModeDcX10) {
        if (v > kDcX10Limit) v = static_cast<float>(kDcX10Limit);
        else if (v < -kDcX10Limit) v = static_cast<float>(-kDcX10Limit);
    }
    return v;
}

void adjust(TriggerJudgment& judgment, uint8_t mode, Ui& ui, int control, int other) {
    judgment.limitsCrossed = false;
    const float v = limit_step(field(ui, control), mode);
    ui.setValue(control, static_cast<double>(v));
    // The other limit is only read, so correcting one entry does not write to the field the user
    // left alone. Equal limits are not crossed.
    const float w = field(ui, other);
    const float minimum = control == NUM_MIN ? v : w;
    const float maximum = control == NUM_MIN ? w : v;
    if (maximum < minimum) {
        judgment.limitsCrossed = true;
        ui.showImage(PICTURE_LIMITS_ALARM, img::kLimitsCrossed);
    } else {
        ui.showImage(PICTURE_LIMITS_ALARM, img::kLimitsInOrder);
    }
}

void apply_range(Ui& ui, const LimitRange& range) {
    for (int control : {NUM_MIN, NUM_MAX}) {
        ui.setAttribute(control, ATTR_MIN_VALUE, range.minimum);
        ui.setAttribute(control, ATTR_MAX_VALUE, range.maximum);
        ui.setAttribute(control, ATTR_PRECISION, range.digits);
    }
}

}  // namespace

void check_minimum_entry(TriggerJudgment& judgment, uint8_t mode, Ui& ui) {
    adjust(judgment, mode, ui, NUM_MIN, NUM_MAX);
}

void check_maximum_entry(TriggerJudgment& judgment, uint8_t mode, Ui& ui) {
    adjust(judgment, mode, ui, NUM_MAX, NUM_MIN);
}

void judge_by_polarity(TriggerJudgment& judgment, uint8_t mode, Ui& ui) {
    choose_polarity(judgment, ui, true);
    set_range(ui, -kOptionMaximum, kOptionMaximum);
    check_maximum_entry(judgment, mode, ui);
}

void judge_by_magnitude(TriggerJudgment& judgment, uint8_t mode, Ui& ui) {
    choose_polarity(judgment, ui, false);
    // Signs go before the range starts at 0.0. Each field is turned by itself: limits of -50 and
    // -20 become 50 and 20, which the check below then finds crossed.
    to_magnitudes(ui);
    set_range(ui, 0.0, kOptionMaximum);
    check_maximum_entry(judgment, mode, ui);
}

LimitRange limit_range(uint8_t mode, bool byPolarity) {
    // Past this line mode is 0 or 1, which keeps the index into the two-entry table within bounds.
    if (mode != kModeDcX1 && mode != kModeDcX10) return kAcRange;
    LimitRange range = kSignedDcRanges[mode];
    if (!byPolarity) range.minimum = 0.0;
    return range;
}

void set_judgment_ranges(TriggerJudgment& judgment, uint8_t mode, Ui& ui) {
    // Modes other than 0, 1 and 3 keep the polarity and ranges they find; only the step and the
    // crossing check below apply to them.
    if (mode == kModeDcX1 || mode == kModeDcX10) {
        if (!judgment.byPolarity) to_magnitudes(ui);
        apply_range(ui, limit_range(mode, judgment.byPolarity));
    } else if (mode == kModeAcX10) {
        choose_polarity(judgment, ui, false);
        apply_range(ui, kAcRange);
    }
    check_maximum_entry(judgment, mode, ui);
}

}  // namespace vx
