/*
 * Builds the whole text of a data file in one string. data_file_text writes a header of 14 lines
 * and then a line per sample, decoding each stored integer into counts and marks before showing
 * it. The mode's rules decide the decimals and whether a pole is named; the judgment settings
 * decide whether values carry a sign. The reader of data files rebuilds this text and compares it
 * byte for byte, so changing even a space here makes stored files fail to read.
 */
#include "record/csv_text.h"

#include "record/number_text.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>

#include "record/number_text.h"
#include "record/record_cycle.h"
#include "record/sample.h"

namespace vx {
namespace {

// In AC a largest value from 150.00 mT on is shown with one decimal.
constexpr int32_t kAcOneDecimalFrom = 15000;
// An estimate for reserve alone: longer lines make the string grow, and nothing is cut.
constexpr size_t kBytesPerLine = 40;
constexpr const char* kRule = "-------------------------------,\n";

int digits_of(uint8_t mode) { return mode_rules(mode).decimals; }

// A count of 0.1 or 0.01 mT in mT, from the integer: the same text as from
// the float, at a fraction of the cost on 12,000 lines.
void put_count(std::string& out, int32_t count, int digits) {
    const int32_t scale = digits == 1 ? 10 : 100;
    const int32_t magnitude = std::abs(count);
    // The sign is written apart because the division loses it for small values: -5 at one digit
    // has the whole part 0 and must read -0.5.
    if (count < 0) out += '-';
    append_int(out, magnitude / scale);
    out += '.';
    // Without this zero a count of 105 at two digits would read 1.5 and not 1.05.
    if (digits == 2 && magnitude % scale < 10) out += '0';
    append_int(out, magnitude % scale);
}

void put_two_digits(std::string& out, int value) {
    if (value >= 0 && value < 10) out += '0';
    append_int(out, value);
}

// Seconds are left out, so a start read back from a file has none.
void start_time_line(std::string& out, const LocalTime& start) {
    out += "Start Time:,";
    append_int(out, start.year);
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

// The file's words are kept as the files have always had them, "Triger" included:
// stored files and the programs that read them rely on them.
void cycle_lines(std::string& out, const FileSettings& file, std::span<const int32_t> samples) {
    const bool triggerOnly = file.run.triggerOnly;
    if (triggerOnly) {
        out += "Record Cycle:, Disable,\n";
    } else {
        out += "Record Cycle:,";
        append_fixed(out, file.run.cycleSeconds, 1);
        out += " [SEC],\n";
    }
    out += "Data Counts:,";
    append_int(out, static_cast<long>(samples.size()));
    out += ",\n";
    if (triggerOnly) {
        out += "Measured Time:,Random(Triger only),\n";
        return;
    }
    const long periodic = static_cast<long>(samples.size()) - captures_in(samples);
    // Multiplies before dividing, so that a cycle under a second does not round to zero: 5 ticks
    // and 125 periodic samples give 625 / 10 = 62 seconds, written as 1 [Min] 2 [Sec].
    const long seconds = static_cast<long>(cycle_ticks(file.run.cycleSeconds)) * periodic / 10;
    out += "Measured Time:,";
    append_int(out, seconds / 60);
    out += " [Min] ";
    append_int(out, seconds % 60);
    out += " [Sec],\n";
}

void max_line(std::string& out, uint8_t mode, int32_t largest) {
    const int32_t magnitude = largest < 0 ? -largest : largest;
    const ModeRules& rules = mode_rules(mode);
    out += "MAX value:,";
    if (rules.hasPole) {
        // The pole stands in for the sign, so the number after it is the magnitude.
        const Pole pole = pole_of(largest, mode);
        out += pole == Pole::N ? " [N]" : pole == Pole::S ? " [S]" : "  ";
        append_fixed(out, static_cast<double>(magnitude) / rules.countsPerMillitesla, rules.decimals);
    } else {
        // 14999 counts are shown as 149.99, and 15000 as 150.0.
        append_fixed(out, magnitude / 100.0, magnitude < kAcOneDecimalFrom ? 2 : 1);
    }
    out += " [mT],\n";
}

// Writes three lines whether judgment is on or off, as the reader counts on a header of fixed
// length. With judgment off, two rules take the places of the limits and the polarity.
void judgment_lines(std::string& out, const FileSettings& file) {
    const Judgment& judgment = file.judgment;
    if (!judgment.on) {
        out += "Judgment:,disable,\n";
        out += kRule;
        out += kRule;
        return;
    }
    const int digits = digits_of(file.mode);
    out += "Judgment:,enable,\n";
    out += "Jud.min:,";
    append_fixed(out, judgment.minimum, digits);
    out += " [mT],Jud.max:,";
    append_fixed(out, judgment.maximum, digits);
    out += " [mT],\n";
    out += mode_rules(file.mode).hasPole && judgment.byPolarity ? "Determine, POL.:, +(N)-(S),\n"
                                                                 : "Determine POL.:, None,\n";
}

void header(std::string& out, const FileSettings& file, const LocalTime& start, std::span<const int32_t> samples) {
    out += "VX-350lab Tesla Meter measured data file,\n";
    out += std::string(45, '*') + ",\n";
    start_time_line(out, start);
    out += "Unit:,  mT[milli-Tesla],\n";
    out += "Mode:, ";
    out += mode_rules(file.mode).fileName;
    out += ",\n";
    cycle_lines(out, file, samples);
    max_line(out, file.mode, largest_sample(samples));
    judgment_lines(out, file);
    out += std::string(35, '*') + ",\n";
    out += "[No.],[Polarity],[value-mT],[Judgment],[Mark],\n";
}

const char* verdict_field(Verdict verdict) {
    return verdict == Verdict::Ok ? "OK " : verdict == Verdict::Ng ? "NG " : "   ";
}

const char* pole_field(Pole pole) { return pole == Pole::N ? "N " : pole == Pole::S ? "S " : "  "; }

void sample_line(std::string& out, int number, int32_t stored, const FileSettings& file) {
    const Sample sample = decode_sample(stored);
    const Judgment& judgment = file.judgment;
    // Signed only where the sign is judged.
    const bool signedShown = mode_rules(file.mode).hasPole && judgment.byPolarity && judgment.on;
    out += ' ';
    append_int(out, number);
    out += ", ";
    out += pole_field(sample_pole(sample, file.mode));
    out += ", ";
    if (sample.overRange) {
        out += "-----, ";
    } else {
        // Without a sign the pole field alone carries the direction: -150 counts at one decimal
        // are written as 15.0.
        put_count(out, signedShown ? sample.counts : std::abs(sample.counts), digits_of(file.mode));
        out += " , ";
    }
    out += verdict_field(sample_verdict(sample, file.mode, judgment));
    out += ", ";
    out += sample.captured ? "T " : "   ";
    out += ",\n";
}

}  // namespace

int captures_in(std::span<const int32_t> samples) {
    int captures = 0;
    for (int32_t stored : samples) captures += decode_sample(stored).captured ? 1 : 0;
    return captures;
}

int32_t largest_sample(std::span<const int32_t> samples) {
    int32_t largest = 0;
    for (int32_t stored : samples) {
        const Sample sample = decode_sample(stored);
        // The strict comparison keeps the earlier of two equal magnitudes: 120 followed by -120
        // gives 120, and the pole in the MAX line follows from that choice.
        if (!sample.overRange && std::abs(largest) < std::abs(sample.counts)) largest = sample.counts;
    }
    return largest;
}

std::string data_file_text(const FileSettings& file, const LocalTime& start, std::span<const int32_t> samples) {
    std::string out;
    out.reserve((samples.size() + 14) * kBytesPerLine);
    header(out, file, start, samples);
    int number = 0;
    for (int32_t stored : samples) sample_line(out, ++number, stored, file);
    return out;
}

}  // namespace vx
