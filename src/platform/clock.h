/*
 * Carries a local date and time as plain calendar fields, obtained through a replaceable clock.
 */
#pragma once

namespace vx {

struct LocalTime {
    int year = 0;  // four digits
    int mon = 0;   // 1..12
    int day = 0;
    int hr = 0;    // 0..23
    int min = 0;
    int sec = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual LocalTime now() = 0;
};

}  // namespace vx
