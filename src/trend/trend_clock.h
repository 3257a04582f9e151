#pragma once
// The two times of a trend point, read together: a steady clock that spaces
// the readings and never goes back, and the wall clock the export writes.
#include <cstdint>

namespace vx {

struct TrendTime {
    int64_t steadyMs = 0;  // from a fixed moment of the clock's choosing
    int64_t wallMs = 0;    // since the Unix epoch
};

class TrendClock {
public:
    virtual ~TrendClock() = default;
    virtual TrendTime now() = 0;
};

}  // namespace vx
