#pragma once
// The link's own counters and the bytes of the latest read.
#include <cstdint>

namespace vx {

inline constexpr int kBatchMax = 255;  // bytes parsed per read tick

struct LinkState {
    uint8_t batch[kBatchMax + 1] = {};
    int batchLength = 0;
    // Read ticks to wait before the meter keys may send again; a command
    // sets it, each read tick lowers it.
    uint8_t sendGuardTicks = 0;
    // Read ticks since bytes last arrived: the watchdog.
    uint8_t silentReadTicks = 0;
};

}  // namespace vx
