/*
 * Splits one reading of the system clock into local calendar fields.
 */
#include "posix/local_clock.h"

#include <ctime>

namespace vx {

LocalTime LocalClock::now() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm tm{};
    localtime_r(&now.tv_sec, &tm);
    // tm counts years from 1900 and months from 0, so 125 and 0 become 2025 and 1.
    LocalTime local{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
    local.millisecond = static_cast<int>(now.tv_nsec / 1000000);
    local.utcOffsetSeconds = static_cast<int>(tm.tm_gmtoff);
    return local;
}

}  // namespace vx
