#pragma once
// The system's time zone, which the core cannot know: the platform supplies it.
#include <cstdint>

#include "record/clock.h"

namespace vx {

class LocalTimeZone {
public:
    virtual ~LocalTimeZone() = default;
    // The local date and time of a second since the Unix epoch, with the offset in force then.
    virtual LocalTime at(int64_t epochSeconds) const = 0;
};

}  // namespace vx
