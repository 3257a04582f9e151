#pragma once
// The judgment limits NUM_MIN and NUM_MAX: their steps and ranges per
// measuring mode, and the alarm when they cross.
#include <cstdint>

#include "judge/trigger_judgment.h"
#include "window/ui.h"

namespace vx {

// What the limit fields take in a measuring mode: their range in mT and the
// digits after the point, which are also the step an entry is cut to.
struct LimitRange {
    double minimum;
    double maximum;
    int digits;
};

LimitRange limit_range(uint8_t mode, bool byPolarity);

// A limit entered: cut to the mode's step, then checked against the other.
void check_minimum_entry(TriggerJudgment& judgment, uint8_t mode, Ui& ui);
void check_maximum_entry(TriggerJudgment& judgment, uint8_t mode, Ui& ui);
// "+(N),-(S)" and "None" chosen.
void judge_by_polarity(TriggerJudgment& judgment, uint8_t mode, Ui& ui);
void judge_by_magnitude(TriggerJudgment& judgment, uint8_t mode, Ui& ui);
// The limits' ranges and steps for a measuring mode.
void set_judgment_ranges(TriggerJudgment& judgment, uint8_t mode, Ui& ui);

}  // namespace vx
