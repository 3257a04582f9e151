/*
 * Writes numbers through std::to_chars, which knows no locale, by way of a local buffer appended
 * to the caller's string.
 */
#include "record/number_text.h"

#include <charconv>

namespace vx {

void append_int(std::string& out, long long value) {
    char buf[24];
    const auto result = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, result.ptr);
}

std::string fixed_text(double value, int digits) {
    std::string text;
    append_fixed(text, value, digits);
    return text;
}

// A sign, 309 digits and the point take 311 characters at most, so the buffer holds up to 89
// decimals.
void append_fixed(std::string& out, double value, int digits) {
    char buf[400];  // room for the widest double in fixed form
    const auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, digits);
    out.append(buf, result.ptr);
}

void append_shortest(std::string& out, double value) {
    char buf[400];
    const auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    out.append(buf, result.ptr);
}

}  // namespace vx
