#pragma once
// The trend's clock where a test sets the time; the wall clock starts at
// 2026-12-15T08:05:07.123Z, as the trend points of trend_points.h do.
#include "trend/trend_clock.h"
#include "tests/support/trend_points.h"

namespace vx::test {

class ManualTrendClock : public TrendClock {
public:
    TrendTime now() override { return {steadyMs_, kTrendWallStartMs + steadyMs_ + wallSetMs_}; }
    void advance(int64_t ms) { steadyMs_ += ms; }
    // The wall clock set forward, or back when negative.
    void setWall(int64_t byMs) { wallSetMs_ += byMs; }

private:
    int64_t steadyMs_ = 0;
    int64_t wallSetMs_ = 0;
};

}  // namespace vx::test
