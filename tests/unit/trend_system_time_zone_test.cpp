// The system's zone through the C library, with a zone rule given in TZ so
// that no time zone database is needed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "posix/system_time_zone.h"

namespace vx {
namespace {

class TrendSystemTimeZone : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* tz = std::getenv("TZ")) saved_ = tz;
        setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        tzset();
    }
    void TearDown() override {
        if (saved_) setenv("TZ", saved_->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> saved_;
};

TEST_F(TrendSystemTimeZone, WinterAndSummerOffsets) {
    struct Case {
        int64_t epochSeconds;
        LocalTime local;
    };
    const Case cases[] = {
        {1'797'321'907, {2026, 12, 15, 9, 5, 7, 0, 3600}},
        {1'784'106'000, {2026, 7, 15, 11, 0, 0, 0, 7200}},
        // The last second of summer time and the first of winter time.
        {1'792'889'999, {2026, 10, 25, 2, 59, 59, 0, 7200}},
        {1'792'890'000, {2026, 10, 25, 2, 0, 0, 0, 3600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.epochSeconds);
        const LocalTime t = SystemTimeZone().at(c.epochSeconds);
        EXPECT_EQ(t.year, c.local.year);
        EXPECT_EQ(t.month, c.local.month);
        EXPECT_EQ(t.day, c.local.day);
        EXPECT_EQ(t.hour, c.local.hour);
        EXPECT_EQ(t.minute, c.local.minute);
        EXPECT_EQ(t.second, c.local.second);
        EXPECT_EQ(t.utcOffsetSeconds, c.local.utcOffsetSeconds);
    }
}

}  // namespace
}  // namespace vx
