/*
 * Keeps running figures of trend readings and writes them as text. Each point goes through add,
 * which looks at capture and value independently: one reading can count as both, and a capture
 * without a value still counts as a capture. Values are gathered in one row per shown mode, and
 * statistics_text prints the rows and then the capture counts.
 */
#include "trend/trend_statistics.h"

#include <algorithm>
#include <cmath>

#include "record/number_text.h"

namespace vx {

void ValueFigures::add(double x) {
    // The first value replaces the initial zeros; otherwise a run of positive values would keep a
    // minimum of 0.
    if (count == 0) minimum = maximum = x;
    minimum = std::min(minimum, x);
    maximum = std::max(maximum, x);
    ++count;
    const double delta = x - mean;
    mean += delta / static_cast<double>(count);
    // One factor uses the mean before the update, the other the mean after it. For 2 then 4, delta
    // is 2 and the mean becomes 3, so the sum grows by 2 * 1 = 2 and the deviation is sqrt(2 / 1),
    // about 1.414.
    squaredDeviations_ += delta * (x - mean);
    if (count >= 2) standardDeviation = std::sqrt(squaredDeviations_ / static_cast<double>(count - 1));
}

void TrendStatistics::addValue(uint8_t mode, double value) {
    const uint8_t shown = shown_mode(mode);
    auto row = std::find_if(modes.begin(), modes.end(), [shown](const ModeFigures& m) { return m.mode == shown; });
    // Inserting may move the rows in memory, so row is taken anew from the result.
    if (row == modes.end()) row = modes.insert(modes.end(), ModeFigures{shown, {}});
    row->values.add(value);
}

void TrendStatistics::addCapture(Verdict verdict) {
    ++captures;
    if (verdict == Verdict::Ok) ++okCaptures;
    if (verdict == Verdict::Ng) ++ngCaptures;
}

void TrendStatistics::add(const TrendPoint& point) {
    if (point.capture) addCapture(point.verdict);
    if (!point.isGap()) addValue(point.mode, point.value);
}

TrendStatistics trend_statistics(const TrendHistory& history, const TrendSlice& slice) {
    TrendStatistics s;
    for (size_t i = slice.first; i < slice.end; ++i) s.add(history[i]);
    return s;
}

std::string statistics_text(const TrendStatistics& s, std::string_view counted) {
    std::string out;
    for (const ModeFigures& row : s.modes) {
        const ValueFigures& v = row.values;
        out += mode_name(row.mode);
        out += ": " + std::to_string(v.count) + ' ';
        // A count of one drops the plural s: "1 reading", but "2 readings".
        out += v.count == 1 && counted.ends_with('s') ? counted.substr(0, counted.size() - 1) : counted;
        out += "  min ";
        append_fixed(out, v.minimum, 2);
        out += "  max ";
        append_fixed(out, v.maximum, 2);
        out += "  mean ";
        append_fixed(out, v.mean, 3);
        if (v.count >= 2) {
            out += "  sample SD ";
            append_fixed(out, v.standardDeviation, 3);
        }
        out += " mT\n";
    }
    if (s.modes.empty()) out += "no values\n";
    out += "captures " + std::to_string(s.captures);
    // Captures without a verdict count in the total alone; when none was judged, the split is left
    // out.
    if (s.okCaptures + s.ngCaptures > 0)
        out += ": OK " + std::to_string(s.okCaptures) + ", NG " + std::to_string(s.ngCaptures);
    return out;
}

}  // namespace vx
