#pragma once
#include <cstdint>
#include <string>

namespace vx {

// The reading as the meter shows it, without sign: mode 0 "%i.%i", the AC x1
// range "%i.%i" (last digit dropped), other modes "%i.%i%i"; built digit by digit.
std::string reading_text(int32_t magnitude, uint8_t mode, bool acX1Range);

}  // namespace vx
