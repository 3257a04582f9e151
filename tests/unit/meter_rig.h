#pragma once
// Status flags of a meter in a given state, for the tests of the meter in the window.
#include <cstdint>

#include "link/frame.h"
#include "meter/measure_mode.h"

namespace vx::test {

inline uint8_t onFlags(uint8_t mode = MODE_DC_X1, uint8_t extra = 0) {
    return static_cast<uint8_t>(STAT_POWER | mode << STAT_MODE_SHIFT | extra);
}

}  // namespace vx::test
