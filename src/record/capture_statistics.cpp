/*
 * Computes counts, yield, spread and capability for each measuring mode, and a histogram of one
 * mode. Captures are gathered by the log name of their mode, and a mode without captures gets no
 * entry. Mean, standard deviation and extremes use the signed values, while capability uses the
 * quantity that was judged. Over-range captures count as NG but give no value to any of these or
 * to the histogram.
 */
#include "record/capture_statistics.h"

#include <algorithm>
#include <cmath>

#include "record/number_text.h"

namespace vx {
namespace {

// Sets the order of the results and also selects them: a record whose mode name is not listed
// enters no statistics.
constexpr std::string_view kModeOrder[] = {"DCx1", "DCx10", "AC"};

// An sd of 0 can mean equal values or fewer than two, so callers look at n as well.
struct Spread {
    double mean = 0.0, sd = 0.0;
    int n = 0;
};

Spread spread_of(const std::vector<double>& values) {
    Spread s;
    s.n = static_cast<int>(values.size());
    if (s.n == 0) return s;
    for (double v : values) s.mean += v;
    s.mean /= s.n;
    if (s.n < 2) return s;
    double squares = 0.0;
    for (double v : values) squares += (v - s.mean) * (v - s.mean);
    // Divides by n - 1: 10, 12, 14 have mean 12 and squares 8, so the sd is the root of 8 / 2,
    // which is 2.
    s.sd = std::sqrt(squares / (s.n - 1));
    return s;
}

void add_capability(ModeStatistics& stats, const std::vector<const ResultRecord*>& group,
                    const std::vector<double>& values) {
    // The last capture's limits and kind of judgment apply to all values of the mode. The group
    // must not be empty.
    const ResultRecord& latest = *group.back();
    // Written as a negation so that equal limits, reversed ones and NaN all end here.
    if (latest.judgment == JudgmentKind::Off || !(latest.lower < latest.upper)) return;
    std::vector<double> judged = values;
    // Signs go before the spread is taken: judged by magnitude, -30 and 30 mT are the same value
    // and have no spread, though their signed mean is 0.
    if (latest.judgment == JudgmentKind::Magnitude)
        for (double& v : judged) v = std::fabs(v);
    const Spread s = spread_of(judged);
    // Values that do not spread have no capability figure, rather than an infinite one.
    if (s.n < 2 || !(s.sd > 0.0)) return;
    const double lower = latest.lower, upper = latest.upper;
    stats.cp = (upper - lower) / (6.0 * s.sd);
    // The nearer limit decides. With mean 12, sd 2 and limits 6 to 16, cp is 10 / 12 = 0.83 but
    // cpk is 4 / 6 = 0.67, as the mean sits off the middle.
    stats.cpk = std::min(upper - s.mean, s.mean - lower) / (3.0 * s.sd);
}

ModeStatistics statistics_of(std::string_view mode, const std::vector<const ResultRecord*>& group) {
    ModeStatistics stats;
    stats.mode = mode;
    std::vector<double> values;
    for (const ResultRecord* record : group) {
        ++stats.count;
        stats.digits = std::max(stats.digits, mode_rules(record->reading.mode).decimals);
        if (record->reading.overRange) {
            ++stats.overRange;
            ++stats.ng;
            // Skips the verdict, so the capture is not counted NG twice, and keeps its reading out
            // of the values.
            continue;
        }
        if (record->verdict == Verdict::Ok) ++stats.ok;
        if (record->verdict == Verdict::Ng) ++stats.ng;
        values.push_back(millitesla(record->reading));
    }
    stats.yieldPercent = yield_percent(stats.ok, stats.ng);
    // When all captures were over range, the counts and yield stand and the rest is left unset;
    // the extremes below need at least one value.
    if (values.empty()) return stats;
    const Spread s = spread_of(values);
    stats.mean = s.mean;
    if (s.n >= 2) stats.standardDeviation = s.sd;
    stats.minimum = *std::min_element(values.begin(), values.end());
    stats.maximum = *std::max_element(values.begin(), values.end());
    add_capability(stats, group, values);
    return stats;
}

}  // namespace

std::vector<ModeStatistics> capture_statistics(std::span<const ResultRecord> captures) {
    std::vector<ModeStatistics> all;
    for (const std::string_view mode : kModeOrder) {
        // Points into the caller's records, which is enough because the group is used up within
        // this pass.
        std::vector<const ResultRecord*> group;
        for (const ResultRecord& record : captures)
            if (mode_log_name(record.reading.mode) == mode) group.push_back(&record);
        if (!group.empty()) all.push_back(statistics_of(mode, group));
    }
    return all;
}

Histogram capture_histogram(std::span<const ResultRecord> captures, std::string_view mode) {
    std::vector<double> values;
    double low = 0.0, high = 0.0;
    for (const ResultRecord& record : captures) {
        if (mode_log_name(record.reading.mode) != mode || record.reading.overRange) continue;
        const double v = millitesla(record.reading);
        // The first value replaces the starting 0, which would otherwise stretch the range down or
        // up to zero. This relies on the value being stored only afterwards.
        low = values.empty() ? v : std::min(low, v);
        high = values.empty() ? v : std::max(high, v);
        values.push_back(v);
        // Usable limits widen the range, so that they lie within the histogram even when all
        // values are far inside them.
        if (record.judgment != JudgmentKind::Off && record.lower < record.upper) {
            low = std::min(low, static_cast<double>(record.lower));
            high = std::max(high, static_cast<double>(record.upper));
        }
    }
    Histogram histogram;
    if (values.empty()) return histogram;
    // About the square root of the count, within reason.
    const int bins = std::clamp(static_cast<int>(std::ceil(std::sqrt(values.size()))), 5, 30);
    histogram.binWidth = high > low ? (high - low) / bins : 1.0;
    // Without a range the single position is centred: 5 bins of width 1 start 2.5 below the value,
    // which falls in the middle bin.
    histogram.start = high > low ? low : low - histogram.binWidth * bins / 2;
    histogram.counts.assign(static_cast<size_t>(bins), 0);
    for (const double v : values) {
        const int bin = static_cast<int>((v - histogram.start) / histogram.binWidth);
        // A value equal to the upper end computes to one past the last bin and is counted in the
        // last one.
        ++histogram.counts[static_cast<size_t>(std::clamp(bin, 0, bins - 1))];
    }
    return histogram;
}

std::optional<double> yield_percent(int ok, int ng) {
    // Avoids dividing by zero when no capture was judged; the caller then gets no yield rather
    // than 0 %.
    if (ok + ng == 0) return std::nullopt;
    return 100.0 * ok / (ok + ng);
}

std::string figure_text(const std::optional<double>& figure, int digits) {
    if (!figure || !std::isfinite(*figure)) return "\u2014";
    return fixed_text(*figure, digits);
}

std::string captures_summary(int count, int ok, int ng) {
    // The unit follows the same condition as the yield itself, so a dash never carries a per cent
    // sign.
    return std::to_string(count) + (count == 1 ? " capture" : " captures") + ", OK " + std::to_string(ok) + ", NG " +
           std::to_string(ng) + ", yield " + figure_text(yield_percent(ok, ng), 1) + (ok + ng > 0 ? " %" : "");
}

}  // namespace vx
