#pragma once
// A histogram whose bins follow the data: the Freedman-Diaconis width
// 2 IQR / cbrt(n), the quartiles interpolated linearly between the sorted
// values, the range from the least to the greatest value cut into whole
// bins of equal width. Values without a spread between the quartiles take
// Sturges' count, log2(n) + 1 bins; a single value or equal values one bin
// of width 1 around them.
#include <span>
#include <vector>

#include "quality/capture_groups.h"

namespace vx {

struct ValueHistogram {
    double start = 0.0, binWidth = 1.0;
    std::vector<int> counts;  // the last bin holds its upper edge too
};

// Enough to show a shape; an outlier far off widens the bins rather than making thousands.
inline constexpr int kMostBins = 200;

ValueHistogram value_histogram(std::vector<double> values);
// Of a group's captures in range, on the judged quantity.
ValueHistogram group_histogram(std::span<const LotCapture> captures, const CaptureGroup& group);

}  // namespace vx
