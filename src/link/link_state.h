#pragma once
// The link's own counters and the bytes of the latest read.
#include <cstdint>

namespace vx {

inline constexpr int kBatchMax = 255;  // bytes parsed per read tick

// What the receive scans have found since the link opened.
struct FrameCounts {
    uint32_t whole = 0;     // frames whose check byte was right
    uint32_t badCheck = 0;  // frames thrown away for a wrong check byte
};

struct LinkState {
    uint8_t batch[kBatchMax + 1] = {};
    int batchLength = 0;
    // Read ticks to wait before the meter keys may send again; a command
    // sets it, each read tick lowers it.
    uint8_t sendGuardTicks = 0;
    // Read ticks since bytes last arrived: the watchdog.
    uint8_t silentReadTicks = 0;
    FrameCounts frames;
    // The port failed or the meter fell silent: the session has given the link up.
    bool lost = false;
};

}  // namespace vx
