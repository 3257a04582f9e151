#include "record/csv_text.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>

#include "record/record_cycle.h"

namespace vx {
namespace {

constexpr int32_t kTriggerMark = 1000000;
constexpr int32_t kOverRange = 500000;
// In AC a largest value from 150.00 mT on is shown with one decimal.
constexpr int32_t kAcOneDecimalFrom = 15000;
constexpr size_t kBytesPerLine = 40;
constexpr const char* kRule = "-------------------------------,\n";

bool is_dc(uint8_t mode) { return mode == 0 || mode == 1; }

// Digits of a reading after the point: one in DC x1, two in the other modes.
int digits_of(uint8_t mode) { return mode == 0 ? 1 : 2; }

// Formatted without the locale, so the point stays a point.
void put_fixed(std::string& out, double value, int digits) {
    char buf[64];
    auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, digits);
    out.append(buf, result.ptr);
}

void put_int(std::string& out, long value) {
    char buf[24];
    auto result = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, result.ptr);
}

// A count of 0.1 or 0.01 mT in mT, from the integer: the same text as from
// the float, at a fraction of the cost on 12,000 lines.
void put_count(std::string& out, int32_t count, int digits) {
    const int32_t scale = digits == 1 ? 10 : 100;
    const int32_t magnitude = std::abs(count);
    if (count < 0) out += '-';
    put_int(out, magnitude / scale);
    out += '.';
    if (digits == 2 && magnitude % scale < 10) out += '0';
    put_int(out, magnitude % scale);
}

void put_two_digits(std::string& out, int value) {
    if (value >= 0 && value < 10) out += '0';
    put_int(out, value);
}

void start_time_line(std::string& out, const MonitorState& st) {
    out += "Start Time:,";
    put_int(out, st.year);
    out += '.';
    put_two_digits(out, st.mon);
    out += '.';
    put_two_digits(out, st.day);
    out += ' ';
    put_two_digits(out, st.hr);
    out += ':';
    put_two_digits(out, st.min);
    out += ",\n";
}

void cycle_lines(std::string& out, const MonitorState& st, const CsvSettings& s) {
    if (st.continue_rec) {
        out += "Record Cycle:, Disable,\n";
    } else {
        out += "Record Cycle:,";
        put_fixed(out, s.recordCycle, 1);
        out += " [SEC],\n";
    }
    out += "Data Counts:,";
    put_int(out, st.data_count);
    out += ",\n";
    if (st.continue_rec) {
        out += "Measured Time:,Random(Triger only),\n";
        return;
    }
    const long seconds = static_cast<long>(cycle_ticks(s.recordCycle)) * (st.data_count - st.TRIG_cnt) / 10;
    out += "Measured Time:,";
    put_int(out, seconds / 60);
    out += " [Min] ";
    put_int(out, seconds % 60);
    out += " [Sec],\n";
}

void max_line(std::string& out, const MonitorState& st) {
    const int32_t magnitude = st.max_value < 0 ? -st.max_value : st.max_value;
    out += "MAX value:,";
    if (is_dc(st.measure_mode)) {
        out += st.max_value > 0 ? " [N]" : st.max_value < 0 ? " [S]" : "  ";
        put_fixed(out, magnitude / (st.measure_mode == 0 ? 10.0 : 100.0), digits_of(st.measure_mode));
    } else {
        put_fixed(out, magnitude / 100.0, magnitude < kAcOneDecimalFrom ? 2 : 1);
    }
    out += " [mT],\n";
}

void judgment_lines(std::string& out, const MonitorState& st, const CsvSettings& s) {
    if (!s.judge) {
        out += "Judgment:,disable,\n";
        out += kRule;
        out += kRule;
        return;
    }
    const int digits = digits_of(st.measure_mode);
    out += "Judgment:,enable,\n";
    out += "Jud.min:,";
    put_fixed(out, s.minimum, digits);
    out += " [mT],Jud.max:,";
    put_fixed(out, s.maximum, digits);
    out += " [mT],\n";
    out += is_dc(st.measure_mode) && st.Judge_sel ? "Determine, POL.:, +(N)-(S),\n" : "Determine POL.:, None,\n";
}

void header(std::string& out, const MonitorState& st, const CsvSettings& s) {
    out += "VX-350lab Tesla Meter measured data file,\n";
    out += std::string(45, '*') + ",\n";
    start_time_line(out, st);
    out += "Unit:,  mT[milli-Tesla],\n";
    out += st.measure_mode == 0 ? "Mode:, DCx1,\n" : st.measure_mode == 1 ? "Mode:, DCx10,\n" : "Mode:, AC-Auto,\n";
    cycle_lines(out, st, s);
    max_line(out, st);
    judgment_lines(out, st, s);
    out += std::string(35, '*') + ",\n";
    out += "[No.],[Polarity],[value-mT],[Judgment],[Mark],\n";
}

void sample_line(std::string& out, int number, int32_t& sample, const MonitorState& st, const CsvSettings& s) {
    const char* mark = "   ";
    if (sample >= kTriggerMark) {
        sample -= kTriggerMark;
        mark = "T ";
    } else if (sample <= -kTriggerMark) {
        sample += kTriggerMark;
        mark = "T ";
    }
    const int32_t v = sample;
    const bool dc = is_dc(st.measure_mode);
    const char* polarity = !dc ? "  " : v > 0 ? "N " : v < 0 ? "S " : "  ";
    int32_t shown = v;
    if ((dc && !st.Judge_sel) || !s.judge) shown = std::abs(shown);
    const float x = static_cast<float>(shown) / (st.measure_mode == 0 ? 10.0f : 100.0f);
    const char* judgment = "   ";
    if (s.judge) judgment = s.minimum <= x && x <= s.maximum ? "OK " : "NG ";

    out += ' ';
    put_int(out, number);
    out += ", ";
    out += polarity;
    out += ", ";
    if (v > -kOverRange && v < kOverRange) {
        put_count(out, shown, digits_of(st.measure_mode));
        out += " , ";
    } else {
        out += "-----, ";
    }
    out += judgment;
    out += ", ";
    out += mark;
    out += ",\n";
}

}  // namespace

std::string csv_text(MonitorState& st, const CsvSettings& settings) {
    std::string out;
    out.reserve((st.data_count + 14) * kBytesPerLine);
    header(out, st, settings);
    for (int i = 0; i < st.data_count; ++i) sample_line(out, i + 1, st.data_buf[i], st, settings);
    return out;
}

}  // namespace vx
