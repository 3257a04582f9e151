#include "record/csv_text.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>

#include "record/record_cycle.h"

namespace vx {
namespace {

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

void start_time_line(std::string& out, const LocalTime& start) {
    out += "Start Time:,";
    put_int(out, start.year);
    out += '.';
    put_two_digits(out, start.month);
    out += '.';
    put_two_digits(out, start.day);
    out += ' ';
    put_two_digits(out, start.hour);
    out += ':';
    put_two_digits(out, start.minute);
    out += ",\n";
}

void cycle_lines(std::string& out, const RecordingRun& run, const RunSettings& settings) {
    if (run.triggerOnly) {
        out += "Record Cycle:, Disable,\n";
    } else {
        out += "Record Cycle:,";
        put_fixed(out, settings.cycleSeconds, 1);
        out += " [SEC],\n";
    }
    out += "Data Counts:,";
    put_int(out, run.sampleCount);
    out += ",\n";
    if (run.triggerOnly) {
        out += "Measured Time:,Random(Triger only),\n";
        return;
    }
    const long seconds = static_cast<long>(cycle_ticks(settings.cycleSeconds)) * (run.sampleCount - run.triggerSamples) / 10;
    out += "Measured Time:,";
    put_int(out, seconds / 60);
    out += " [Min] ";
    put_int(out, seconds % 60);
    out += " [Sec],\n";
}

void max_line(std::string& out, uint8_t mode, int32_t largest) {
    const int32_t magnitude = largest < 0 ? -largest : largest;
    out += "MAX value:,";
    if (is_dc(mode)) {
        out += largest > 0 ? " [N]" : largest < 0 ? " [S]" : "  ";
        put_fixed(out, magnitude / (mode == 0 ? 10.0 : 100.0), digits_of(mode));
    } else {
        put_fixed(out, magnitude / 100.0, magnitude < kAcOneDecimalFrom ? 2 : 1);
    }
    out += " [mT],\n";
}

void judgment_lines(std::string& out, const FileSettings& file) {
    if (!file.run.judge) {
        out += "Judgment:,disable,\n";
        out += kRule;
        out += kRule;
        return;
    }
    const int digits = digits_of(file.mode);
    out += "Judgment:,enable,\n";
    out += "Jud.min:,";
    put_fixed(out, file.run.minimum, digits);
    out += " [mT],Jud.max:,";
    put_fixed(out, file.run.maximum, digits);
    out += " [mT],\n";
    out += is_dc(file.mode) && file.byPolarity ? "Determine, POL.:, +(N)-(S),\n" : "Determine POL.:, None,\n";
}

void header(std::string& out, const RecordingRun& run, const FileSettings& file, int32_t largest) {
    out += "VX-350lab Tesla Meter measured data file,\n";
    out += std::string(45, '*') + ",\n";
    start_time_line(out, run.fileStart);
    out += "Unit:,  mT[milli-Tesla],\n";
    out += file.mode == 0 ? "Mode:, DCx1,\n" : file.mode == 1 ? "Mode:, DCx10,\n" : "Mode:, AC-Auto,\n";
    cycle_lines(out, run, file.run);
    max_line(out, file.mode, largest);
    judgment_lines(out, file);
    out += std::string(35, '*') + ",\n";
    out += "[No.],[Polarity],[value-mT],[Judgment],[Mark],\n";
}

void sample_line(std::string& out, int number, int32_t& sample, const FileSettings& file) {
    const char* mark = "   ";
    if (sample >= kTriggerMark) {
        sample -= kTriggerMark;
        mark = "T ";
    } else if (sample <= -kTriggerMark) {
        sample += kTriggerMark;
        mark = "T ";
    }
    const int32_t v = sample;
    const bool dc = is_dc(file.mode);
    const char* polarity = !dc ? "  " : v > 0 ? "N " : v < 0 ? "S " : "  ";
    int32_t shown = v;
    if ((dc && !file.byPolarity) || !file.run.judge) shown = std::abs(shown);
    const float x = static_cast<float>(shown) / (file.mode == 0 ? 10.0f : 100.0f);
    const char* judgment = "   ";
    if (file.run.judge) judgment = file.run.minimum <= x && x <= file.run.maximum ? "OK " : "NG ";

    out += ' ';
    put_int(out, number);
    out += ", ";
    out += polarity;
    out += ", ";
    if (v > -kOverRange && v < kOverRange) {
        put_count(out, shown, digits_of(file.mode));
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

bool same_file_mode(uint8_t a, uint8_t b) { return a == b || (!is_dc(a) && !is_dc(b)); }

std::string data_file_text(RecordingRun& run, int32_t largest) {
    std::string out;
    out.reserve((run.sampleCount + 14) * kBytesPerLine);
    header(out, run, run.file, largest);
    for (int i = 0; i < run.sampleCount; ++i) sample_line(out, i + 1, run.samples[i], run.file);
    return out;
}

}  // namespace vx
