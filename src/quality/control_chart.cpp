/*
 * Builds the individuals chart of one group and marks the rules each point breaks. The group's
 * captures in range become points with moving ranges, whose average gives sigma, and sigma gives
 * the limits. The rule checks read centre and sigma from the chart, so they run last. Since both
 * come from all the points, a further capture can change the marks on earlier ones.
 */
#include "quality/control_chart.h"

#include <algorithm>
#include <cmath>

#include "quality/capability.h"

namespace vx {
namespace {

std::vector<ControlPoint> points_of(std::span<const LotCapture> captures, const CaptureGroup& group) {
    std::vector<ControlPoint> points;
    bool previousInRange = false;
    for (const size_t i : group.members) {
        const ResultRecord& record = captures[i].record;
        if (record.reading.overRange) {
            // Dropping the link keeps a range from spanning the gap: 10, over range, 12, 13 gives
            // a single moving range, the 1 between 12 and 13.
            previousInRange = false;
            continue;
        }
        ControlPoint point{i, judged_quantity(record), std::nullopt, 0};
        // The flag is set only right after a point was stored, so back() exists and is the capture
        // just before this one in the group.
        if (previousInRange) point.movingRange = std::abs(point.value - points.back().value);
        points.push_back(point);
        previousInRange = true;
    }
    return points;
}

// Whether at least `needed` of the `window` points up to `last` (fewer at the
// start) lie beyond `zones` sigma on the side of the last one, itself beyond.
bool beyond_on_one_side(const IndividualsChart& chart, size_t last, size_t window, int needed, double zones) {
    const double reach = zones * chart.sigma;
    // With a reach of 0 or more the last point can be beyond on one side at most, so points on the
    // other side never add to its count.
    for (const int side : {1, -1}) {
        const auto beyond = [&](size_t i) { return side * (chart.points[i].value - chart.centre) > reach; };
        if (!beyond(last)) continue;
        int count = 0;
        // The window is cut at the first point without the unsigned index going below 0: last 5
        // and window 3 look at points 3 to 5, last 1 and window 3 at points 0 and 1. Two points
        // can thus complete 2 of 3.
        for (size_t i = last + 1 - std::min(window, last + 1); i <= last; ++i) count += beyond(i);
        if (count >= needed) return true;
    }
    return false;
}

bool eight_on_one_side(const IndividualsChart& chart, size_t last) {
    // Fewer than eight points cannot make the run, and last - 7 would wrap around below.
    if (last < 7) return false;
    for (const int side : {1, -1}) {
        bool all = true;
        // The comparison is strict, so a point exactly on the centre ends a run on either side.
        for (size_t i = last - 7; i <= last && all; ++i) all = side * (chart.points[i].value - chart.centre) > 0.0;
        if (all) return true;
    }
    return false;
}

}  // namespace

// Divides by the number of ranges, not of points: 10, 12, 11 have the ranges 2 and 1, so the
// average is 1.5.
std::optional<double> average_moving_range(std::span<const LotCapture> captures, const CaptureGroup& group) {
    double sum = 0.0;
    int count = 0;
    for (const ControlPoint& point : points_of(captures, group))
        if (point.movingRange) {
            sum += *point.movingRange;
            ++count;
        }
    if (count == 0) return std::nullopt;
    return sum / count;
}

IndividualsChart individuals_chart(std::span<const LotCapture> captures, const CaptureGroup& group) {
    IndividualsChart chart;
    chart.points = points_of(captures, group);
    const std::optional<double> movingRange = average_moving_range(captures, group);
    // The points are returned even when the chart is not ready. With an average of 0, sigma would
    // be 0 and any point off the centre would count as beyond every limit.
    if (!movingRange || !(*movingRange > 0.0)) return chart;
    double sum = 0.0;
    for (const ControlPoint& point : chart.points) sum += point.value;
    chart.ready = true;
    chart.centre = sum / static_cast<double>(chart.points.size());
    // For 10, 12, 11: centre 11 and sigma 1.5 / 1.128 = 1.33, so the limits are 7.01 and 14.99,
    // and the moving range's upper limit is 3.267 * 1.5 = 4.90.
    chart.sigma = *movingRange / kMovingRangeD2;
    chart.upper = chart.centre + 3.0 * chart.sigma;
    chart.lower = chart.centre - 3.0 * chart.sigma;
    chart.movingRangeCentre = *movingRange;
    chart.movingRangeUpper = kMovingRangeD4 * *movingRange;
    for (size_t i = 0; i < chart.points.size(); ++i) {
        uint8_t& rules = chart.points[i].rulesBroken;
        if (beyond_on_one_side(chart, i, 1, 1, 3.0)) rules |= kBeyondThreeSigma;
        if (beyond_on_one_side(chart, i, 3, 2, 2.0)) rules |= kTwoOfThreeBeyondTwoSigma;
        if (beyond_on_one_side(chart, i, 5, 4, 1.0)) rules |= kFourOfFiveBeyondOneSigma;
        if (eight_on_one_side(chart, i)) rules |= kEightOnOneSide;
    }
    return chart;
}

std::string rules_text(uint8_t rules) {
    // The order here is the order in the text, whatever the bits' values; 6 names the 2 of 3 rule,
    // then the 4 of 5 rule. A new rule needs an entry here, or it is marked but never named.
    static const std::pair<ControlRule, const char*> kNames[] = {
        {kBeyondThreeSigma, "1 beyond 3\u03c3"},
        {kTwoOfThreeBeyondTwoSigma, "2 of 3 beyond 2\u03c3 on one side"},
        {kFourOfFiveBeyondOneSigma, "4 of 5 beyond 1\u03c3 on one side"},
        {kEightOnOneSide, "8 in a row on one side"},
    };
    std::string text;
    for (const auto& [rule, name] : kNames)
        if (rules & rule) text += (text.empty() ? "" : "; ") + std::string(name);
    return text;
}

}  // namespace vx
