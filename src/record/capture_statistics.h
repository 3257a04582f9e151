#pragma once
// What a series of captures says about the parts: per measuring mode, as a
// DC value and an AC value are no two measures of one thing.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "record/result_record.h"

namespace vx {

struct ModeStatistics {
    std::string_view mode;  // as the results log names it
    int count = 0, ok = 0, ng = 0;
    // Over range is NG, and has no value: it takes no part in the figures below.
    int overRange = 0;
    std::optional<double> yieldPercent;  // OK of the judged captures
    std::optional<double> mean, minimum, maximum;
    std::optional<double> standardDeviation;  // the sample's (n - 1): needs two values
    // Against the latest limits of the mode, with judgment on and the limits
    // apart, over the value judgment judges (the magnitude unless by sign);
    // none where the values do not spread.
    std::optional<double> cp, cpk;
    int digits = 1;  // of the mode's values
};

// One entry for each mode with captures, DC x1 first, then DC x10, then AC.
std::vector<ModeStatistics> capture_statistics(std::span<const ResultRecord> captures);

// The values of one mode's captures in equal bins, limits included in the
// range shown; over-range captures have no value and no bin.
struct Histogram {
    double start = 0.0, binWidth = 1.0;
    std::vector<int> counts;
};
Histogram capture_histogram(std::span<const ResultRecord> captures, std::string_view mode);

// OK of OK and NG in per cent; none when nothing was judged.
std::optional<double> yield_percent(int ok, int ng);

// A figure for a person: its digits, a point as separator, "—" for none.
std::string figure_text(const std::optional<double>& figure, int digits);

// One line: "3 captures, OK 2, NG 1, yield 66.7 %"; "yield —" when none was judged.
std::string captures_summary(int count, int ok, int ng);

}  // namespace vx
