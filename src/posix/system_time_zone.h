#pragma once
#include "trend/local_time_zone.h"

namespace vx {

// The computer's time zone as the C library knows it (TZ, /etc/localtime).
class SystemTimeZone : public LocalTimeZone {
public:
    LocalTime at(int64_t epochSeconds) const override;
};

}  // namespace vx
