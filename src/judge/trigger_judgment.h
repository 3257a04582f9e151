#pragma once
// The trigger and how a capture is judged.
#include <cstdint>

namespace vx {

struct TriggerJudgment {
    bool armed = false;
    // Armed as it was when a trigger-only run armed it; given back at the run's end.
    bool armedBeforeRun = false;
    int32_t capturedValue = 0;  // the reading the last capture took
    bool byPolarity = false;    // judge the signed value rather than the magnitude
    bool limitsCrossed = false; // the minimum lies above the maximum: the alarm blinks
};

}  // namespace vx
