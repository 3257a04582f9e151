/*
 * Reads the steady clock, then the system clock, and gives both as whole milliseconds since each
 * clock's own epoch.
 */
#include "posix/system_trend_clock.h"

#include <chrono>

namespace vx {
namespace {

template <class Clock>
int64_t ms_of(typename Clock::time_point time) {
    // duration_cast drops the fraction: 1.9 ms becomes 1.
    return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

}  // namespace

TrendTime SystemTrendClock::now() {
    return TrendTime{ms_of<std::chrono::steady_clock>(std::chrono::steady_clock::now()),
                     ms_of<std::chrono::system_clock>(std::chrono::system_clock::now())};
}

}  // namespace vx
