/*
 * Cuts a group's judged values into bins of equal width. The values are sorted first, since the
 * quartiles, the range and thus the bin count are read from the sorted order. Each value is then
 * counted in exactly one bin, so the counts add up to the number of values.
 */
#include "quality/value_histogram.h"

#include <algorithm>
#include <cmath>

namespace vx {
namespace {

// Needs at least one value, in ascending order. With four values, 0.25 lands at position 0.75,
// three quarters of the way from the first to the second.
double quartile(const std::vector<double>& sorted, double fraction) {
    const double at = fraction * static_cast<double>(sorted.size() - 1);
    const size_t below = static_cast<size_t>(std::floor(at));
    // Kept inside the vector for a single value or a fraction of 1, where there is no next one.
    const size_t above = std::min(below + 1, sorted.size() - 1);
    return sorted[below] + (at - static_cast<double>(below)) * (sorted[above] - sorted[below]);
}

int bin_count(const std::vector<double>& sorted) {
    const double n = static_cast<double>(sorted.size());
    const double range = sorted.back() - sorted.front();
    const double iqr = quartile(sorted, 0.75) - quartile(sorted, 0.25);
    // The values 1 to 8 have range 7 and quartiles 2.75 and 6.25: width 2 * 3.5 / 2 = 3.5, so 2
    // bins. Eight values without a quartile spread take 3 + 1 = 4.
    const double bins = iqr > 0.0 ? std::ceil(range / (2.0 * iqr / std::cbrt(n))) : std::ceil(std::log2(n)) + 1.0;
    // Clamped while still a double: a far outlier over a tiny quartile spread can give a number
    // too large for int.
    return static_cast<int>(std::clamp(bins, 1.0, static_cast<double>(kMostBins)));
}

}  // namespace

ValueHistogram value_histogram(std::vector<double> values) {
    ValueHistogram histogram;
    if (values.empty()) return histogram;
    std::sort(values.begin(), values.end());
    const double range = values.back() - values.front();
    if (!(range > 0.0)) {
        // With the default bin width of 1 this puts the value in the middle of its bin, and the
        // division by a zero width below is never reached.
        histogram.start = values.front() - 0.5;
        histogram.counts = {static_cast<int>(values.size())};
        return histogram;
    }
    const int bins = bin_count(values);
    histogram.start = values.front();
    histogram.binWidth = range / bins;
    histogram.counts.assign(static_cast<size_t>(bins), 0);
    for (const double v : values) {
        const int bin = static_cast<int>(std::floor((v - histogram.start) / histogram.binWidth));
        // The greatest value computes to one past the last bin: for 1 to 8 in 2 bins, 8 gives 7 /
        // 3.5 = 2 and is counted in bin 1.
        ++histogram.counts[static_cast<size_t>(std::clamp(bin, 0, bins - 1))];
    }
    return histogram;
}

ValueHistogram group_histogram(std::span<const LotCapture> captures, const CaptureGroup& group) {
    std::vector<double> values;
    for (const size_t i : group.members)
        if (!captures[i].record.reading.overRange) values.push_back(judged_quantity(captures[i].record));
    return value_histogram(std::move(values));
}

}  // namespace vx
