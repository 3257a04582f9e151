#include "trend/trend_statistics.h"

#include <cmath>

#include "trend/number_text.h"

namespace vx {

TrendStatistics trend_statistics(const TrendHistory& history, const TrendSlice& slice) {
    TrendStatistics s;
    // Welford's running mean: no sum of squares to lose digits in over 24 h.
    double squaredDeviations = 0.0;
    for (size_t i = slice.first; i < slice.end; ++i) {
        const TrendPoint& point = history[i];
        if (point.capture) {
            ++s.captures;
            if (point.verdict == Verdict::Ok) ++s.okCaptures;
            if (point.verdict == Verdict::Ng) ++s.ngCaptures;
        }
        if (point.isGap()) continue;
        const double x = point.value;
        if (s.count == 0) s.minimum = s.maximum = x;
        if (x < s.minimum) s.minimum = x;
        if (x > s.maximum) s.maximum = x;
        ++s.count;
        const double delta = x - s.mean;
        s.mean += delta / static_cast<double>(s.count);
        squaredDeviations += delta * (x - s.mean);
    }
    if (s.count >= 2) s.standardDeviation = std::sqrt(squaredDeviations / static_cast<double>(s.count - 1));
    return s;
}

std::string statistics_text(const TrendStatistics& s) {
    std::string out;
    if (s.count == 0) {
        out = "no values";
    } else {
        out = std::to_string(s.count) + (s.count == 1 ? " value" : " values");
        out += "  min ";
        append_fixed(out, s.minimum, 2);
        out += "  max ";
        append_fixed(out, s.maximum, 2);
        out += "  mean ";
        append_fixed(out, s.mean, 3);
        if (s.count >= 2) {
            out += "  sample SD ";
            append_fixed(out, s.standardDeviation, 3);
        }
        out += " mT";
    }
    out += "  captures " + std::to_string(s.captures);
    if (s.okCaptures + s.ngCaptures > 0)
        out += ": OK " + std::to_string(s.okCaptures) + ", NG " + std::to_string(s.ngCaptures);
    return out;
}

}  // namespace vx
