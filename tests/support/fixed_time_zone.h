#pragma once
// A time zone with one offset all year, so that expected texts do not depend
// on the machine's zone.
#include <chrono>

#include "trend/local_time_zone.h"

namespace vx::test {

class FixedTimeZone : public LocalTimeZone {
public:
    explicit FixedTimeZone(int utcOffsetSeconds) : offset_(utcOffsetSeconds) {}

    LocalTime at(int64_t epochSeconds) const override {
        using namespace std::chrono;
        const sys_seconds local{seconds{epochSeconds + offset_}};
        const sys_days day = floor<days>(local);
        const year_month_day date{day};
        const hh_mm_ss time{local - day};
        return LocalTime{int(date.year()),        int(unsigned(date.month())), int(unsigned(date.day())),
                         int(time.hours().count()), int(time.minutes().count()), int(time.seconds().count()),
                         0,                         offset_};
    }

private:
    int offset_;
};

}  // namespace vx::test
