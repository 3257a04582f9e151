#pragma once
// Measuring modes as the status byte carries them; AC reports its range by the
// reading frames, hence two AC modes.
#include <cstdint>
#include <string_view>

namespace vx {

inline constexpr uint8_t MODE_DC_X1 = 0;
inline constexpr uint8_t MODE_DC_X10 = 1;
inline constexpr uint8_t MODE_AC_X1 = 2;
inline constexpr uint8_t MODE_AC_X10 = 3;

inline constexpr bool is_ac_mode(uint8_t mode) { return mode >= MODE_AC_X1; }

// The mode as the meter's panel names it; AC ranges by itself.
inline constexpr std::string_view mode_name(uint8_t mode) {
    return mode == MODE_DC_X1 ? "DC x1" : mode == MODE_DC_X10 ? "DC x10" : "AC";
}

}  // namespace vx
