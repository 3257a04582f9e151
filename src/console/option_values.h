#pragma once
// The values the recorder's options take, read from their text. Each reader
// takes the whole text or nothing.
#include <cstdint>
#include <optional>
#include <string_view>

namespace vx {

// A number in plain decimal notation: an optional sign, digits, a point.
struct Decimal {
    double value = 0.0;
    int decimals = 0;  // digits after the point, trailing zeros not counted
};
std::optional<Decimal> read_decimal(std::string_view text);

// The record cycle, 0.1 to 60 s in whole tenths, as the window's field holds it.
std::optional<float> read_cycle(std::string_view text);

// A time such as 90, 90s, 5m, 2h or 1.5h, above zero, in milliseconds.
std::optional<int64_t> read_duration(std::string_view text);

// A whole number, 1 or more.
std::optional<int64_t> read_count(std::string_view text);

// Two limits "MIN:MAX" in mT, as given; whether they fit is checked elsewhere.
struct Limits {
    Decimal minimum, maximum;
};
std::optional<Limits> read_limits(std::string_view text);

}  // namespace vx
