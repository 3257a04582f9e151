#pragma once
// The record cycle: a whole number of tenths of a second.

namespace vx {

inline constexpr float kShortestCycle = 0.1f;
inline constexpr float kLongestCycle = 60.0f;

// Ticks of 0.1 s per record cycle, rounded to the nearest tick.
int cycle_ticks(float seconds);

// The entered cycle cut down to whole tenths; the small nudge keeps a value
// such as 0.7, held as 0.699999988, at 0.7.
float cut_to_tenths(float seconds);

}  // namespace vx
