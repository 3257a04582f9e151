#pragma once
// The judgment: on or off, by signed value or by magnitude, and the two
// limits held as the window's fields hold them (single precision, within the
// range of the current measuring mode, cut to its step), with the alarm when
// they cross. The one place where a value is judged OK or NG.
#include <cstdint>

#include "judge/verdict.h"
#include "meter/measure_mode.h"

namespace vx {

struct Judgment {
    bool on = false;
    bool byPolarity = false;  // the signed value is judged, not the magnitude
    float minimum = 0.0f, maximum = 0.0f;  // mT, both inclusive
    // Until the meter first reports a mode: the fields' range as the window is made.
    LimitRange range{-3000.0, 3000.0, 1};
    bool crossed = false;  // the minimum lies above the maximum

    bool operator==(const Judgment&) const = default;
};

// What a front end asks of the judgment in one go.
struct JudgmentSettings {
    bool on = false;
    bool byPolarity = false;
    float minimum = 0.0f, maximum = 0.0f;  // mT

    bool operator==(const JudgmentSettings&) const = default;
};

// OK when the value in mT lies within the limits; over range is NG.
Verdict judge_value(int32_t counts, bool overRange, uint8_t mode, const Judgment& judgment);

// A limit entered: held within the range, cut to the mode's step, then checked against the other.
void enter_minimum(Judgment& judgment, float value, uint8_t mode);
void enter_maximum(Judgment& judgment, float value, uint8_t mode);
// "+(N),-(S)" and "None" chosen: both widen the limits to DC x1's range.
// Limits kept from before, taken as they were held: no step is cut before
// the meter has told its mode, whose first report re-steps them as a change
// of mode does. Held within the widest range; magnitudes unless by polarity.
void hold_limits(Judgment& judgment, const JudgmentSettings& settings);
void judge_signed_values(Judgment& judgment, uint8_t mode);
void judge_magnitudes(Judgment& judgment, uint8_t mode);
// The meter reports a mode: the limits take its range and step.
void follow_mode(Judgment& judgment, uint8_t mode);

}  // namespace vx
