/*
 * Breaks epoch seconds into local date, time and UTC offset with localtime_r.
 */
#include "posix/system_time_zone.h"

#include <ctime>

namespace vx {

LocalTime SystemTimeZone::at(int64_t epochSeconds) const {
    const std::time_t t = static_cast<std::time_t>(epochSeconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    // tm_year counts from 1900 and tm_mon from 0: 125 and 0 become 2025 and 1.
    LocalTime local{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
    local.utcOffsetSeconds = static_cast<int>(tm.tm_gmtoff);
    return local;
}

}  // namespace vx
