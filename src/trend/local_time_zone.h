#pragma once
// The system's time zone, which the core cannot know: the platform supplies it.
#include <cstdint>

namespace vx {

struct ZonedTime {
    int year = 1970;  // four digits
    int month = 1;    // 1..12
    int day = 1;
    int hour = 0;  // 0..23
    int minute = 0;
    int second = 0;
    int utcOffsetSeconds = 0;  // east of Greenwich positive
};

class LocalTimeZone {
public:
    virtual ~LocalTimeZone() = default;
    // The local date and time of a second since the Unix epoch, with the offset in force then.
    virtual ZonedTime at(int64_t epochSeconds) const = 0;
};

}  // namespace vx
