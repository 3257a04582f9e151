/*
 * Works out the figures of one group of captures: counts and yield, then mean, spread and
 * extremes, then the capability indices. Each stage needs more than the one before, and a figure
 * that cannot be given stays an empty optional instead of zero. Overall spread leads to Pp and
 * Ppk, spread from moving ranges to Cp and Cpk, both through the same helper.
 */
#include "quality/capability.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "quality/control_chart.h"
#include "quality/quality_text.h"

namespace vx {

const char* const kOverRangeRule =
    "Over range: counted in Count, NG and yield; it has no value, so mean, SD, min, max and the charts leave it "
    "out, and no Pp, Ppk, Cp or Cpk is given for its group, as leaving it out would flatter them.";

namespace {

// How far the mean lies inside the nearer limit, and the tolerance, each in
// units of sigma: Pp/Cp and Ppk/Cpk.
void capability(double lower, double upper, double mean, double sigma, std::optional<double>& whole,
                std::optional<double>& centred) {
    // Written as a negation so that a NaN sigma is turned away as well as zero.
    if (!(sigma > 0.0)) return;  // values that do not spread have no figure rather than an infinite one
    whole = (upper - lower) / (6.0 * sigma);
    // Limits 9 and 11, mean 10.5 and sigma 0.1 give 2 / 0.6 = 3.33 for the whole and 0.5 / 0.3 =
    // 1.67 centred. A mean outside the limits makes the centred figure negative.
    centred = std::min(upper - mean, mean - lower) / (3.0 * sigma);
}

}  // namespace

GroupFigures group_figures(std::span<const LotCapture> captures, const CaptureGroup& group) {
    GroupFigures f;
    std::vector<double> values;
    for (const size_t i : group.members) {
        const ResultRecord& record = captures[i].record;
        ++f.count;
        // A verdict that is neither Ok nor Ng adds to count alone, so ok and ng need not sum to
        // count.
        f.ok += record.verdict == Verdict::Ok;
        f.ng += record.verdict == Verdict::Ng;
        if (record.reading.overRange) {
            ++f.overRange;
            continue;
        }
        values.push_back(judged_quantity(record));
    }
    f.yieldPercent = yield_percent(f.ok, f.ng);
    if (values.empty()) return f;
    double sum = 0.0;
    for (const double v : values) sum += v;
    const double mean = sum / static_cast<double>(values.size());
    f.mean = mean;
    f.minimum = *std::min_element(values.begin(), values.end());
    f.maximum = *std::max_element(values.begin(), values.end());
    if (values.size() >= 2) {
        double squares = 0.0;
        // Divided by one less than the number of values, hence the need for two: 1 and 3 have mean
        // 2, squares 2 and SD 1.41.
        for (const double v : values) squares += (v - mean) * (v - mean);
        f.overallSd = std::sqrt(squares / static_cast<double>(values.size() - 1));
    }
    if (const std::optional<double> mr = average_moving_range(captures, group)) f.withinSd = *mr / kMovingRangeD2;
    const LimitSet& l = group.limits;
    // One over-range capture withholds all four indices but leaves the mean and spreads already
    // set. Limits that are equal, reversed or NaN end here too.
    if (l.judgment == JudgmentKind::Off || !(l.lower < l.upper) || f.overRange > 0) return f;
    if (f.overallSd) capability(l.lower, l.upper, mean, *f.overallSd, f.pp, f.ppk);
    if (f.withinSd) capability(l.lower, l.upper, mean, *f.withinSd, f.cp, f.cpk);
    return f;
}

}  // namespace vx
