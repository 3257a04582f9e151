#pragma once
// Numbers in text with a point as decimal separator, whatever the locale.
#include <string>

namespace vx {

void append_fixed(std::string& out, double value, int digits);
// As few digits as give the same double back, never in exponent form.
void append_shortest(std::string& out, double value);

}  // namespace vx
