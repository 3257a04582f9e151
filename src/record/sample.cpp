/*
 * Folds a sample's counts and flags into one signed number and takes them out again, and gives its
 * pole and verdict.
 */
#include "record/sample.h"

#include <cstdlib>

namespace vx {

int32_t encode_sample(const Sample& sample) {
    // The sign is worked out apart from the magnitude, since a captured zero has one too: it is
    // stored as 1,000,000 or -1,000,000. A capture of -250 becomes -1,000,250.
    const bool negative = sample.overRange ? sample.negative : sample.counts < 0 || (sample.captured && sample.negative);
    int32_t magnitude = sample.overRange ? kOverRangeCounts : std::abs(sample.counts);
    if (sample.captured) magnitude += kCaptureMark;
    return negative ? -magnitude : magnitude;
}

Pole sample_pole(const Sample& sample, uint8_t mode) {
    // Over range the counts say nothing, so 1 or -1 stands in to carry the sign.
    return pole_of(sample.overRange ? (sample.negative ? -1 : 1) : sample.counts, mode);
}

Verdict sample_verdict(const Sample& sample, uint8_t mode, const Judgment& judgment) {
    return judge_value(sample.counts, sample.overRange, mode, judgment);
}

Sample decode_sample(int32_t stored) {
    Sample sample;
    sample.negative = stored < 0;
    int64_t magnitude = std::llabs(static_cast<int64_t>(stored));
    // The capture mark comes off first, because 1,000,250 would otherwise pass for over range.
    sample.captured = magnitude >= kCaptureMark;
    if (sample.captured) magnitude -= kCaptureMark;
    sample.overRange = magnitude >= kOverRangeCounts;
    if (!sample.overRange) sample.counts = static_cast<int32_t>(sample.negative ? -magnitude : magnitude);
    return sample;
}

}  // namespace vx
