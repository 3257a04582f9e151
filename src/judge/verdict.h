#pragma once
#include <cstdint>

namespace vx {

// How a trigger capture was judged; None while judgment is off.
enum class Verdict : uint8_t { None, Ok, Ng };

}  // namespace vx
