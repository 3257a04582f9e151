#pragma once
#include <cstdint>

namespace vx {

// Text colours the program sets, 0xRRGGBB.
inline constexpr int kGrey = 0xB0B0B0;        // indicator off
inline constexpr int kGreyAtLoad = 0xC0C0C0;  // mode indicators as loaded
inline constexpr int kGreen = 0x009900;       // real-time or hold
inline constexpr int kLightBlue = 0x0075FF;   // measuring mode
inline constexpr int kOrange = 0xE35633;      // loading
inline constexpr int kBlue = 0x0000FF;        // N pole, OK
inline constexpr int kRed = 0xFF0000;         // S pole, NG, recording running
inline constexpr int kWhite = 0xFFFFFF;       // no recording

}  // namespace vx
