/*
 * Reads the recorder's option values from text, refusing a value as a whole when any part of it
 * does not fit. Cycles, durations and limits all build on the plain decimal reader, which also
 * counts the decimals so that callers can limit the precision. Whole counts are parsed directly.
 */
#include "console/option_values.h"

#include <charconv>
#include <cmath>

#include "record/record_cycle.h"

namespace vx {
namespace {

// Beyond any run anyone waits for, and far inside what milliseconds hold.
constexpr double kLongestDurationSeconds = 1e9;

struct Unit {
    char suffix;
    double seconds;
};
// One suffix at most is taken, and a text without one is in seconds.
constexpr Unit kUnits[] = {{'s', 1.0}, {'m', 60.0}, {'h', 3600.0}};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// The sign is taken off by hand, because from_chars accepts no leading plus. The digit checks then
// keep out what from_chars would accept, such as exponents, "inf" and a second sign.
std::optional<Decimal> read_decimal(std::string_view text) {
    std::string_view digits = text;
    const bool negative = !digits.empty() && digits.front() == '-';
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) digits.remove_prefix(1);
    const auto point = digits.find('.');
    const std::string_view whole = digits.substr(0, point);
    std::string_view fraction = point == std::string_view::npos ? std::string_view() : digits.substr(point + 1);
    auto all_digits = [](std::string_view part) {
        for (char c : part)
            if (!is_digit(c)) return false;
        return true;
    };
    // A lone sign or point has no digits on either side; ".5" passes.
    if (whole.empty() && fraction.empty()) return std::nullopt;
    if (!all_digits(whole) || !all_digits(fraction)) return std::nullopt;
    Decimal d;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), d.value);
    if (ec != std::errc() || end != digits.data() + digits.size() || !std::isfinite(d.value)) return std::nullopt;
    if (negative) d.value = -d.value;
    while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
    d.decimals = static_cast<int>(fraction.size());
    return d;
}

std::optional<float> read_cycle(std::string_view text) {
    const auto d = read_decimal(text);
    // Trailing zeros are not counted, so "1.50" passes with one decimal while "1.25" is refused.
    if (!d || d->decimals > 1) return std::nullopt;
    // Compared as the window's field holds a cycle: in single precision.
    const auto seconds = static_cast<float>(d->value);
    if (seconds < kShortestCycle || seconds > kLongestCycle) return std::nullopt;
    return cut_to_tenths(seconds);
}

// "1.5h" loses its suffix, gives 1.5 * 3600 = 5400 seconds and returns 5400000. A bare "h" leaves
// an empty text, which the decimal reader refuses.
std::optional<int64_t> read_duration(std::string_view text) {
    double unitSeconds = 1.0;
    for (const Unit& unit : kUnits) {
        if (!text.empty() && text.back() == unit.suffix) {
            unitSeconds = unit.seconds;
            text.remove_suffix(1);
            break;
        }
    }
    const auto d = read_decimal(text);
    if (!d) return std::nullopt;
    const double seconds = d->value * unitSeconds;
    if (!(seconds > 0.0) || seconds > kLongestDurationSeconds) return std::nullopt;
    const auto ms = std::llround(seconds * 1000.0);
    // Times too short to round to a millisecond are refused: 0.0004 s is 0.4 ms and rounds to 0.
    if (ms <= 0) return std::nullopt;
    return ms;
}

std::optional<int64_t> read_count(std::string_view text) {
    int64_t count = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), count);
    // from_chars must use up the whole text, so "10x" is refused, as are a leading plus and a
    // number too large for 64 bits.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || count < 1) return std::nullopt;
    return count;
}

std::optional<Limits> read_limits(std::string_view text) {
    // A colon between them: either may be negative.
    const auto colon = text.find(':');
    // Only the first colon splits. A second one stays in the maximum and makes it unreadable.
    if (colon == std::string_view::npos) return std::nullopt;
    const auto minimum = read_decimal(text.substr(0, colon));
    const auto maximum = read_decimal(text.substr(colon + 1));
    if (!minimum || !maximum) return std::nullopt;
    return Limits{*minimum, *maximum};
}

}  // namespace vx
