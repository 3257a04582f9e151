#pragma once
// Texts the meter displays share.
#include <string_view>

namespace vx {

inline constexpr std::string_view kNoValueText = "-----";  // a value that cannot be shown
inline constexpr std::string_view kClearedText = " ";      // one blank clears a display

}  // namespace vx
