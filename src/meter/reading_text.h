#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "meter/shown_reading.h"

namespace vx {

inline constexpr std::string_view kNoValueText = "-----";  // a value that cannot be shown

// The reading as the meter shows it, without sign: mode 0 "%i.%i", the AC x1
// range "%i.%i" (last digit dropped), other modes "%i.%i%i"; built digit by digit.
std::string reading_text(int32_t magnitude, uint8_t mode, bool acX1Range);

// What the reading display shows of a reading: its magnitude, or "-----" over range.
std::string shown_text(const ShownReading& reading);

// What the reading display shows while the meter reports an error.
std::string error_text(uint8_t errorCode);

}  // namespace vx
