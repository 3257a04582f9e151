#pragma once
// The figures of one group of captures (see capture_groups.h), on the
// quantity that was judged.
//
// Over range: a capture whose value is past the meter's range is counted in
// the count, as NG and in the yield. It has no value, so mean, SDs, minimum,
// maximum, the charts and the moving ranges across it leave it out, and no
// Pp, Ppk, Cp or Cpk is given for a group that holds one: leaving out its
// worst part would flatter the figure.
#include <optional>
#include <span>
#include <string>

#include "quality/capture_groups.h"

namespace vx {

struct GroupFigures {
    int count = 0, ok = 0, ng = 0;
    int overRange = 0;  // also in count and ng
    std::optional<double> yieldPercent;  // OK of the judged captures
    std::optional<double> mean, minimum, maximum;
    // Overall: the sample standard deviation (n - 1) of the values -> Pp, Ppk.
    std::optional<double> overallSd, pp, ppk;
    // Within: the average moving range of successive values / 1.128 -> Cp, Cpk.
    std::optional<double> withinSd, cp, cpk;
};

// d2 of a moving range of two.
inline constexpr double kMovingRangeD2 = 1.128;

GroupFigures group_figures(std::span<const LotCapture> captures, const CaptureGroup& group);

// How over-range captures enter each figure, for a person.
extern const char* const kOverRangeRule;

}  // namespace vx
