#pragma once
// A stored sample and the one number it is kept as in a run, its journal and
// its data file: the reading's counts, ±500,000 for over range, and
// ±1,000,000 added for a trigger capture (±1,500,000 for a capture over range).
#include <cstdint>

#include "meter/shown_reading.h"

namespace vx {

inline constexpr int32_t kOverRangeCounts = 500000;
inline constexpr int32_t kCaptureMark = 1000000;

struct Sample {
    int32_t counts = 0;  // the reading's counts; meaningless over range
    bool overRange = false;
    bool captured = false;  // a trigger capture, not a periodic sample
    bool negative = false;  // the sign of an over-range reading, which has no counts
};

int32_t encode_sample(const Sample& sample);
Sample decode_sample(int32_t stored);

// The sample of a reading as the display took it.
inline Sample sample_of(const ShownReading& reading, bool captured) {
    return Sample{reading.overRange ? 0 : reading.counts, reading.overRange, captured, reading.counts < 0};
}

}  // namespace vx
