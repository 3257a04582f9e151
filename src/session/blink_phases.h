#pragma once
// Where the tick stands in its five-tick cycle, and the phase of each blink.
// Each blink has a phase of its own so that all blink when all apply.
#include <cstdint>

namespace vx {

struct BlinkPhases {
    uint8_t tickInCycle = 0;
    bool loadingBlank = false;
    bool triggerLit = false;
    bool recordLit = false;
    bool alarmLit = false;
};

}  // namespace vx
