#include "record/sample.h"

#include <cstdlib>

namespace vx {

int32_t encode_sample(const Sample& sample) {
    const bool negative = sample.overRange ? sample.negative : sample.counts < 0;
    int32_t magnitude = sample.overRange ? kOverRangeCounts : std::abs(sample.counts);
    if (sample.captured) magnitude += kCaptureMark;
    return negative ? -magnitude : magnitude;
}

Sample decode_sample(int32_t stored) {
    Sample sample;
    sample.negative = stored < 0;
    int64_t magnitude = std::llabs(static_cast<int64_t>(stored));
    sample.captured = magnitude >= kCaptureMark;
    if (sample.captured) magnitude -= kCaptureMark;
    sample.overRange = magnitude >= kOverRangeCounts;
    if (!sample.overRange) sample.counts = static_cast<int32_t>(sample.negative ? -magnitude : magnitude);
    return sample;
}

}  // namespace vx
