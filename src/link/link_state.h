#pragma once
// The link's own counters and the bytes of the latest read.
#include <cstdint>

namespace vx {

inline constexpr int kBatchMax = 255;  // bytes parsed per read tick

// What the receive scans have found since the link opened.
struct FrameCounts {
    uint32_t valid = 0;     // status and reading frames whose check byte was right
    uint32_t badCheck = 0;  // frames thrown away for a wrong check byte
};

struct LinkState {
    uint8_t batch[kBatchMax + 1] = {};
    int batchLength = 0;
    // The start of a frame that was still arriving when the batch was read:
    // kept at the head of the batch for the next read.
    int carried = 0;
    // Read ticks to wait before the meter keys may send again; a command
    // sets it, each read tick lowers it.
    uint8_t sendGuardTicks = 0;
    // Read ticks since a valid frame last arrived: the watchdog.
    uint8_t silentReadTicks = 0;
    // Bytes came since the last valid frame: a silence that is no silence.
    bool bytesWithoutFrame = false;
    FrameCounts frames;
};

}  // namespace vx
