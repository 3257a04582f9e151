#pragma once
// Numbers in text with a point as decimal separator, whatever the locale: the
// one place every file, log and message writes its numbers.
#include <string>

namespace vx {

void append_int(std::string& out, long long value);
void append_fixed(std::string& out, double value, int digits);
// As few digits as give the same double back, never in exponent form.
void append_shortest(std::string& out, double value);
std::string fixed_text(double value, int digits);

}  // namespace vx
