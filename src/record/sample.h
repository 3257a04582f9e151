#pragma once
// A stored sample and the one number it is kept as in a run, its journal and
// its data file: the reading's counts, ±500,000 for over range, and
// ±1,000,000 added for a trigger capture (±1,500,000 for a capture over range).
#include <cstdint>

#include "judge/judgment.h"
#include "meter/shown_reading.h"

namespace vx {

inline constexpr int32_t kOverRangeCounts = 500000;
inline constexpr int32_t kCaptureMark = 1000000;

struct Sample {
    int32_t counts = 0;  // the reading's counts; meaningless over range
    bool overRange = false;
    bool captured = false;  // a trigger capture, not a periodic sample
    bool negative = false;  // the sign of a reading over range or of a captured zero, which the counts do not show
};

int32_t encode_sample(const Sample& sample);
Sample decode_sample(int32_t stored);

// The sample of a reading as the display took it. A capture of zero keeps
// the sign of a reading that is not positive, over range too.
inline Sample sample_of(const ShownReading& reading, bool captured) {
    const bool negative = captured ? reading.counts <= 0 : reading.counts < 0;
    return Sample{reading.overRange ? 0 : reading.counts, reading.overRange, captured, negative};
}

// The pole and the verdict a data file of `mode` writes for the sample.
Pole sample_pole(const Sample& sample, uint8_t mode);
Verdict sample_verdict(const Sample& sample, uint8_t mode, const Judgment& judgment);

}  // namespace vx
