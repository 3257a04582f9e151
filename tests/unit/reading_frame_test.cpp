/*
 * Feeds meter frames to a whole session and checks where each reading ends up: the latest value,
 * the queue, the display, the pole indicators and the over-range flag. A status frame goes first
 * because the mode it reports decides how the next reading is scaled and judged, and the reading's
 * own range flag can then change that mode. State such as the mode and the count of displays to
 * skip lasts from one receive to the next, so independent cases get a fresh rig.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/frame.h"
#include "tests/support/fakes.h"
#include "tests/unit/meter_rig.h"
#include "window/colours.h"

namespace vx::test {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(ReadingFrame, ValuesAndDisplayByModeAndRange) {
    struct Row {
        const char* name;
        uint8_t mode;  // reported by the status frame before the reading
        Bytes frame;
        // The first is readings.latest, the second what goes into the queue. They differ for DC
        // over range: latest keeps 32701 while the queue gets 500000, with the sign of the
        // reading. In AC both become 500000.
        int32_t value, stored;
        const char* shown;
        // North turns blue for a positive DC reading and south red for a negative one. Zero and AC
        // have no pole, so both stay grey.
        int north, south;
        // In AC the reading frame says which range it was taken in, so the mode may change: a x1
        // reading of 1500 is scaled to 15000 and leaves MODE_AC_X1. Over range ends in MODE_AC_X10
        // with acX1 0, also when the frame said x1.
        uint8_t modeAfter, acX1;
    };
    // The rows sit on both sides of the DC limit: 32700 is shown, 32701 is over. In AC the
    // magnitude is judged, and 15001 is over with either sign.
    const Row rows[] = {
        {"DC x1 1234", MODE_DC_X1, readingFrame(1234), 1234, 1234, "123.4", kBlue, kGrey, MODE_DC_X1, 0},
        {"DC x1 -5", MODE_DC_X1, readingFrame(-5), -5, -5, "0.5", kGrey, kRed, MODE_DC_X1, 0},
        {"DC x1 32700 in range", MODE_DC_X1, readingFrame(32700), 32700, 32700, "3270.0", kBlue, kGrey, MODE_DC_X1,
         0},
        {"DC x1 32701 over", MODE_DC_X1, readingFrame(32701), 32701, 500000, "-----", kBlue, kGrey, MODE_DC_X1, 0},
        {"DC 80 00 over", MODE_DC_X1, meterFrame(FRAME_READING, 0x80, 0x00), -32768, -500000, "-----", kGrey, kRed,
         MODE_DC_X1, 0},
        {"DC x1 zero", MODE_DC_X1, readingFrame(0), 0, 0, "0.0", kGrey, kGrey, MODE_DC_X1, 0},
        {"DC x10 1234", MODE_DC_X10, readingFrame(1234), 1234, 1234, "12.34", kBlue, kGrey, MODE_DC_X10, 0},
        {"DC x10 5", MODE_DC_X10, readingFrame(5), 5, 5, "0.05", kBlue, kGrey, MODE_DC_X10, 0},
        {"DC x10 zero", MODE_DC_X10, readingFrame(0), 0, 0, "0.00", kGrey, kGrey, MODE_DC_X10, 0},
        {"AC x1 range 1500", MODE_AC_X10, readingFrame(1500, true), 15000, 15000, "150.0", kGrey, kGrey, MODE_AC_X1,
         1},
        {"AC x1 range 15001 over", MODE_AC_X10, readingFrame(15001, true), 500000, 500000, "-----", kGrey, kGrey,
         MODE_AC_X10, 0},
        {"AC x10 range -1234", MODE_AC_X1, readingFrame(-1234), 1234, 1234, "12.34", kGrey, kGrey, MODE_AC_X10, 0},
        {"AC x10 range -15001 over", MODE_AC_X1, readingFrame(-15001), 500000, 500000, "-----", kGrey, kGrey,
         MODE_AC_X10, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        TestRig rig;
        rig.receive(statusFrame(onFlags(r.mode)));
        rig.receive(r.frame);
        EXPECT_EQ(rig.session.readings.latest, r.value);
        EXPECT_EQ(queued(rig.session.readings), std::vector<int32_t>{r.stored});
        EXPECT_EQ(rig.ui.text(DISPLAY_READING), r.shown);
        EXPECT_EQ(rig.ui.color(INDICATOR_READING_N), r.north);
        EXPECT_EQ(rig.ui.color(INDICATOR_READING_S), r.south);
        EXPECT_EQ(rig.session.meter.mode, r.modeAfter);
        EXPECT_EQ(rig.session.readings.acX1Range, r.acX1);
        // The queue marks over range with 500000 of either sign, and the flag has to agree with
        // it.
        EXPECT_EQ(rig.session.readings.overRange, r.stored == 500000 || r.stored == -500000);
    }
}

TEST(ReadingFrame, OverRangeIsJudgedWithTheModeBeforeTheFrame) {
    struct Row {
        const char* name;
        uint8_t from, to;
        uint8_t over;
    };
    const Row rows[] = {{"DC to AC", MODE_DC_X10, MODE_AC_X10, 1}, {"AC to DC", MODE_AC_X10, MODE_DC_X10, 0}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        TestRig rig;
        rig.receive(statusFrame(onFlags(r.from)));
        // Status and reading come in one batch, and the new mode already holds for the reading.
        // 20000 is above the AC limit but below the 32700 of DC, so the target mode alone decides
        // the result.
        rig.receive(statusFrame(onFlags(r.to)) + readingFrame(20000));
        EXPECT_EQ(rig.session.readings.overRange, r.over);
    }
}

TEST(ReadingFrame, TwoDecimalsAgainAfterAcX1) {
    TestRig rig;
    rig.receive(statusFrame(onFlags(MODE_AC_X1)) + readingFrame(1234, true));
    ASSERT_EQ(rig.ui.text(DISPLAY_READING), "123.4");
    // The AC x1 range shows one decimal. That must not stick: the same 1234 in DC x10 is 12.34.
    rig.receive(statusFrame(onFlags(MODE_DC_X10)) + readingFrame(1234));
    EXPECT_EQ(rig.ui.text(DISPLAY_READING), "12.34");
}

TEST(ReadingFrame, EveryReadingOfABatchIsKeptAndTheLastShown) {
    for (int readings : {3, 51}) {
        SCOPED_TRACE(readings);
        TestRig rig;
        rig.receive(statusFrame(onFlags()));
        Bytes batch;
        for (int i = 1; i <= readings; ++i) batch = batch + readingFrame(static_cast<int16_t>(i * 10));
        // All frames arrive in a single receive, so inBatch has to count every one and the queue
        // has to keep their order. The last reading, 30 or 510 counts, shows as 3.0 or 51.0.
        rig.receive(batch);
        std::vector<int32_t> expected;
        for (int i = 1; i <= readings; ++i) expected.push_back(i * 10);
        EXPECT_EQ(rig.session.readings.inBatch, readings);
        EXPECT_EQ(queued(rig.session.readings), expected);
        EXPECT_EQ(rig.session.readings.latest, readings * 10);
        EXPECT_EQ(rig.ui.text(DISPLAY_READING), std::to_string(readings) + ".0");
    }
}

TEST(ReadingFrame, PassCountSkipsThreeInRangeDisplays) {
    TestRig rig;
    rig.receive(statusFrame(onFlags()));
    // Three in-range readings, 100, 200 and 300, are kept off the display. 32701 shows its dashes
    // at once and uses up none of the three, so 400 is the first value seen.
    rig.session.readings.displayUpdatesToSkip = 3;
    // A known blank, so that the first skipped reading can be told from one that was shown.
    rig.ui.setValue(DISPLAY_READING, std::string_view(" "));
    const std::pair<int16_t, const char*> batches[] = {
        {100, " "}, {32701, "-----"}, {200, "-----"}, {300, "-----"}, {400, "40.0"}};
    for (const auto& [reading, shown] : batches) {
        SCOPED_TRACE(reading);
        rig.receive(readingFrame(reading));
        EXPECT_EQ(rig.ui.text(DISPLAY_READING), shown);
    }
    EXPECT_EQ(rig.session.readings.displayUpdatesToSkip, 0);
}

// A run stops at the record button also before any reading came, and also
// during a meter error, in which no sample would end it.
TEST(ReadingFrame, TheRecordButtonStopsARunWhateverTheMeterSends) {
    for (uint8_t errorCode : {0, 7}) {
        SCOPED_TRACE(int{errorCode});
        TestRig rig;
        rig.receive(statusFrame(onFlags()));
        rig.session.controlEvent(CHECK_TRIG_ONLY, EVENT_COMMIT, 0, 0);  // no periodic samples here
        rig.session.controlEvent(SW_RECORD, EVENT_COMMIT, 0, 0);
        ASSERT_TRUE(rig.session.run.running);
        // Sent after the run started and with no reading at all, so the button is the one thing
        // left that can stop the run.
        rig.receive(statusFrame(onFlags(), errorCode));
        // The same event that started the run now ends it: the button toggles.
        rig.session.controlEvent(SW_RECORD, EVENT_COMMIT, 0, 0);
        EXPECT_FALSE(rig.session.run.running);
    }
}

}  // namespace
}  // namespace vx::test
