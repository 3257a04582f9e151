#pragma once
#include "trend/trend_clock.h"

namespace vx {

// The computer's monotonic clock and its time of day.
class SystemTrendClock : public TrendClock {
public:
    TrendTime now() override;
};

}  // namespace vx
