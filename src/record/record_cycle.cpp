/*
 * Rounds a cycle to ticks but cuts an entered one: 0.26 gives 3 ticks, or 0.2 s.
 */
#include "record/record_cycle.h"

#include <cmath>

namespace vx {

int cycle_ticks(float seconds) { return static_cast<int>(std::lround(seconds * 10.0)); }

float cut_to_tenths(float seconds) {
    const auto tenths = static_cast<int>((seconds + 0.00001) * 10);
    return static_cast<float>(tenths / 10.0);
}

}  // namespace vx
