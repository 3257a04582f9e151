#pragma once
// The field at the probe while a hand moves magnets past it, over and over.
#include <cstdint>

namespace vx::sim {

inline constexpr int64_t kMagnetCycleMs = 20000;

// Field in mT at a time in milliseconds: positive is the N pole.
double magnetField(int64_t ms);

}  // namespace vx::sim
