/*
 * Writes a slice of the trend as CSV text and builds the name for such a file. Both split a time
 * in ms into whole seconds and a remainder, and have the zone turn the seconds into local time. A
 * line carries two times: the point's wall clock, and the steady seconds since the slice's first
 * point.
 */
#include "trend/trend_csv.h"

#include <charconv>
#include <cstdlib>

#include "record/number_text.h"
#include "record/result_record.h"

namespace vx {
namespace {

// Only sizes the reserve: longer lines make the string grow.
constexpr size_t kBytesPerLine = 64;

// Zeros go in front: 7 at width 3 gives 007. A value wider than the width is written whole.
void append_padded(std::string& out, int value, int width) {
    char buf[16];
    const auto result = std::to_chars(buf, buf + sizeof buf, value);
    if (result.ptr - buf < width) out.append(width - (result.ptr - buf), '0');
    out.append(buf, result.ptr);
}

// Whole seconds rounded down, so that times before 1970 keep a positive millisecond part.
void split_ms(int64_t ms, int64_t& seconds, int& milliseconds) {
    seconds = ms / 1000;
    // Division truncates towards zero: -1 ms gives 0 seconds, so this step makes it second -1 with
    // 999 ms.
    if (ms % 1000 < 0) --seconds;
    milliseconds = static_cast<int>(ms - seconds * 1000);
}

void append_iso_time(std::string& out, int64_t epochMs, const LocalTimeZone& zone) {
    int64_t seconds = 0;
    int milliseconds = 0;
    split_ms(epochMs, seconds, milliseconds);
    LocalTime t = zone.at(seconds);
    // The zone was asked for a whole second, so the milliseconds are put back here.
    t.millisecond = milliseconds;
    out += iso_time_text(t);
}

void append_line(std::string& out, const TrendPoint& point, int64_t firstMs, const LocalTimeZone& zone) {
    append_iso_time(out, point.wallMs, zone);
    out += ',';
    int64_t seconds = 0;
    int milliseconds = 0;
    // A history's points are in steady order, so this difference is not negative: 1200 ms becomes
    // 1.200.
    split_ms(point.steadyMs - firstMs, seconds, milliseconds);
    append_int(out, seconds);
    out += '.';
    append_padded(out, milliseconds, 3);
    out += ',';
    // No "-0" for a zero that came out of a negative computation.
    if (!point.isGap()) append_shortest(out, point.value == 0.0 ? 0.0 : point.value);
    out += ',';
    out += mode_name(point.mode);
    out += point.overRange ? ",1," : ",0,";
    out += point.capture ? "1," : "0,";
    out += verdict_name(point.verdict);
    out += '\n';
}

}  // namespace

std::string trend_csv_text(const TrendHistory& history, const TrendSlice& slice, const LocalTimeZone& zone) {
    std::string out;
    out.reserve((slice.size() + 1) * kBytesPerLine);
    out += "time,seconds,value_mT,mode,over_range,capture,verdict\n";
    // An empty slice may start past the last point, so its first point must not be read.
    const int64_t firstMs = slice.empty() ? 0 : history[slice.first].steadyMs;
    for (size_t i = slice.first; i < slice.end; ++i) append_line(out, history[i], firstMs, zone);
    return out;
}

std::string trend_file_name(int64_t wallMs, const LocalTimeZone& zone) {
    int64_t seconds = 0;
    int milliseconds = 0;
    split_ms(wallMs, seconds, milliseconds);
    const LocalTime time = zone.at(seconds);
    std::string name = "trend-";
    append_padded(name, time.year % 100, 2);
    append_padded(name, time.month, 2);
    append_padded(name, time.day, 2);
    name += '-';
    append_padded(name, time.hour, 2);
    append_padded(name, time.minute, 2);
    name += '-';
    append_padded(name, time.second, 2);
    name += ".csv";
    return name;
}

}  // namespace vx
