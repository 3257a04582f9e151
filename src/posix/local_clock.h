#pragma once
#include "record/clock.h"

namespace vx {

// The computer's local date and time to the millisecond, in its time zone.
class LocalClock : public Clock {
public:
    LocalTime now() override;
};

}  // namespace vx
