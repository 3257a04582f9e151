/*
 * Checks the one-line texts made by status_line and notice_line, and the rate FrameRate works out.
 * The two text tests are tables: each row holds the input and the whole line expected, and
 * SCOPED_TRACE names the row that fails. FrameRate keeps state between calls, so its steps form
 * one sequence and cannot be reordered or run alone.
 */
#include <gtest/gtest.h>

#include <string>

#include "console/status_line.h"

namespace vx {
namespace {

TEST(StatusLine, TellsTheReadingModeCountsFileAndLine) {
    struct Case {
        const char* reading;
        Pole pole;
        uint8_t mode;
        bool hold;
        std::string line;
    };
    const std::string tail = " | 52 samples | R240303-0905-07.csv | 9.5 frames/s | 3 bad check bytes";
    // Leading blanks of the reading are dropped, and a reading that is all blanks becomes "no
    // reading". Both AC modes read "AC" alone, while DC keeps its x1 or x10.
    const Case cases[] = {
        {"123.4", Pole::N, MODE_DC_X1, false, "N 123.4 mT | DC x1" + tail},
        {"  1.25", Pole::S, MODE_DC_X10, true, "S 1.25 mT | DC x10 HOLD" + tail},
        {"236.8", Pole::None, MODE_AC_X1, false, "236.8 mT | AC" + tail},
        {"12.34", Pole::None, MODE_AC_X10, false, "12.34 mT | AC" + tail},
        {"0.0", Pole::None, MODE_DC_X1, false, "0.0 mT | DC x1" + tail},
        // What is no value takes neither pole nor unit.
        {"-----", Pole::N, MODE_DC_X10, false, "----- | DC x10" + tail},
        {"Err3", Pole::None, MODE_DC_X1, false, "Err3 | DC x1" + tail},
        {" ", Pole::None, MODE_DC_X1, false, "no reading | DC x1" + tail},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        StatusFigures figures;
        figures.reading = c.reading;
        figures.pole = c.pole;
        figures.mode = c.mode;
        figures.hold = c.hold;
        figures.samples = 52;
        figures.fileName = "R240303-0905-07.csv";
        figures.framesPerSecond = 9.5;
        figures.badCheckFrames = 3;
        EXPECT_EQ(status_line(figures), c.line);
    }
}

TEST(NoticeLine, ANoticeIsToldAsOneLine) {
    struct Case {
        const char* title;
        const char* text;
        std::string line;
    };
    const Case cases[] = {
        {"Connect error", "Check USB cable connection!", "Connect error: Check USB cable connection!"},
        {"Driver not installed", "After installing the driver, please try again.\n",
         "Driver not installed: After installing the driver, please try again."},
        {"File error", "The data file /d/R.csv was not saved safely.\nCannot write the file: No space left on device",
         "File error: The data file /d/R.csv was not saved safely. Cannot write the file: No space left on device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // A line break inside the text becomes a space, and one at its end leaves nothing behind.
        EXPECT_EQ(notice_line(c.title, c.text), c.line);
    }
}

TEST(FrameRate, CountsOverASecondOrMoreAndStartsAgainOnANewLink) {
    // A new rate is worked out once 1000 ms have passed since the last, from the frames gained: at
    // 3000 ms (27 - 12) / 2 s = 7.5. The fall to 2 frames makes 3100 ms the new start, so 4100 ms
    // gives (14 - 2) / 1 s = 12.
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
}  // namespace vx
