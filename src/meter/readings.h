#pragma once
// The readings of the latest batch and the one on display.
#include <cstdint>

#include "link/link_state.h"
#include "link/frame.h"

namespace vx {

// A full batch is all reading frames at most: each of them gets a slot.
inline constexpr int kPendingSlots = (kBatchMax + kMeterFrameLength - 1) / kMeterFrameLength;

// A reading as a run stores it: its counts, the measuring mode whose scale
// they are in, and its number in the order the readings were taken.
struct TakenReading {
    int32_t value = 0;
    uint8_t mode = 0;
    uint32_t number = 0;
};

struct Readings {
    // The latest reading in counts: DC as the meter sent it, also over range;
    // AC as stored (magnitude, x1 range scaled by ten, or the over-range value).
    int32_t latest = 0;
    bool overRange = false;
    // The latest reading was an AC reading of the x1 range, shown with one decimal.
    bool acX1Range = false;
    // The measuring mode the latest reading was taken in: the scale of its counts.
    uint8_t latestMode = 0;
    // Readings taken so far: the number of the latest.
    uint32_t readingsTaken = 0;
    // The readings of the latest batch in arrival order, as periodic samples,
    // each with the mode it was taken in and its number. A slot keeps its
    // reading until a later batch fills it.
    int32_t pending[kPendingSlots] = {};
    uint8_t pendingModes[kPendingSlots] = {};
    uint32_t pendingNumbers[kPendingSlots] = {};
    int pendingCount = 0;
    // Display updates still to skip after MODE: they may carry the old mode.
    uint8_t displayUpdatesToSkip = 0;
};

}  // namespace vx
