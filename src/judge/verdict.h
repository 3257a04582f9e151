#pragma once
#include <cstdint>

namespace vx {

// How a capture or a sample was judged; None while judgment is off.
enum class Verdict : uint8_t { None, Ok, Ng };

}  // namespace vx
