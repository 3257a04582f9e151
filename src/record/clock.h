#pragma once
// The one calendar time of the system: a local wall-clock time, to the
// millisecond, with the offset from UTC in force then.

namespace vx {

struct LocalTime {
    int year = 1970;  // four digits
    int month = 1;    // 1..12
    int day = 1;
    int hour = 0;  // 0..23
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    int utcOffsetSeconds = 0;  // east of Greenwich positive
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual LocalTime now() = 0;
};

}  // namespace vx
