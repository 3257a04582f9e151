#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "console/status_line.h"
#include "tests/support/fakes.h"

namespace vx::test {
namespace {

TEST(StatusLine, TellsTheReadingModeCountsFileAndLine) {
    struct Case {
        const char* reading;
        uint8_t mode;
        int32_t latest;
        bool hold;
        std::string line;
    };
    const std::string tail = " | 52 samples | R240303-0905-07.csv | 9.5 frames/s | 3 bad check bytes";
    const Case cases[] = {
        {"123.4", MODE_DC_X1, 1234, false, "N 123.4 mT | DC x1" + tail},
        {"  1.25", MODE_DC_X10, -125, true, "S 1.25 mT | DC x10 HOLD" + tail},
        {"236.8", MODE_AC_X1, 23680, false, "236.8 mT | AC" + tail},
        {"0.0", MODE_DC_X1, 0, false, "0.0 mT | DC x1" + tail},
        {"-----", MODE_DC_X10, 32767, false, "----- | DC x10" + tail},
        {"Err3", MODE_DC_X1, 0, false, "Err3 | DC x1" + tail},
        {" ", MODE_DC_X1, 0, false, "no reading | DC x1" + tail},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        TestRig rig;
        Session& s = rig.session;
        s.meter.mode = c.mode;
        s.meter.hold = c.hold;
        s.readings.latest = c.latest;
        s.link.frames.badCheck = 3;
        std::strcpy(s.run.fileName, "R240303-0905-07.csv");
        EXPECT_EQ(status_line(s, {c.reading, 52, 9.5}), c.line);
    }
}

TEST(FrameRate, CountsOverASecondOrMoreAndStartsAgainOnANewLink) {
    FrameRate rate;
    EXPECT_EQ(rate.update(0, 0), 0.0);
    EXPECT_EQ(rate.update(500, 6), 0.0);     // not a second yet
    EXPECT_EQ(rate.update(1000, 12), 12.0);
    EXPECT_EQ(rate.update(1500, 18), 12.0);  // kept until the next second
    EXPECT_EQ(rate.update(3000, 27), 7.5);
    EXPECT_EQ(rate.update(3100, 2), 7.5);    // a new link counts from 0
    EXPECT_EQ(rate.update(4100, 14), 12.0);
}

}  // namespace
}  // namespace vx::test
