/*
 * Turns meter readings into counts, an over-range mark, display text, pole lamps and queued
 * samples, and checks each step. One table of cases runs twice: straight through take_reading on
 * bare structs, then as frames parsed by a rig, so the state and the display answer to the same
 * rows. The remaining tests send whole batches to a rig and watch mode changes, skipped display
 * updates and the record button. Each rig gets a status frame first, because the mode it sets
 * decides how the readings behind it are judged.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/frame.h"
#include "meter/readings.h"
#include "tests/support/fakes.h"
#include "tests/unit/meter_rig.h"
#include "window/colours.h"

namespace vx::test {
namespace {

using Bytes = std::vector<uint8_t>;

// One row serves both table tests: the first reads the count and queue fields, the second the text
// and lamp fields, and both check modeAfter.
struct ReadingCase {
    const char* name;
    uint8_t mode;  // the meter's mode before the reading
    int16_t value;
    bool x1Range;  // the frame's range bit
    // In AC the sign is dropped, and an in-range reading with the range bit is multiplied by ten:
    // -1500 gives 15000. An over-range one is not scaled, so 15001 stays 15001.
    int32_t counts;
    bool overRange;
    uint8_t modeAfter;
    bool acX1;
    // Over range is kept as 500000 counts with the sign of the counts: -32768 in DC gives -500000,
    // but -15001 in AC gives +500000.
    int32_t stored;  // as a periodic sample keeps it
    // The text has no minus sign: -5 counts in DC x1 show as 0.5, and only the south lamp tells
    // the sign.
    const char* shown;
    // In DC north turns blue above zero and south red below it; at zero and in AC both stay grey.
    int north, south;
};

// The DC x1 rows stand on both sides of the limit, 32700 in range and 32701 over. The AC rows that
// change mode start in the other AC mode, so the range bit has to move it; an over-range AC
// reading ends in x10 even with the bit set.
const ReadingCase kReadingCases[] = {
    {"DC x1 1234", MODE_DC_X1, 1234, false, 1234, false, MODE_DC_X1, false, 1234, "123.4", kBlue, kGrey},
    {"DC x1 -5", MODE_DC_X1, -5, false, -5, false, MODE_DC_X1, false, -5, "0.5", kGrey, kRed},
    {"DC x1 32700 in range", MODE_DC_X1, 32700, false, 32700, false, MODE_DC_X1, false, 32700, "3270.0", kBlue,
     kGrey},
    {"DC x1 32701 over", MODE_DC_X1, 32701, false, 32701, true, MODE_DC_X1, false, 500000, "-----", kBlue, kGrey},
    {"DC bytes 80 00 over", MODE_DC_X1, -32768, false, -32768, true, MODE_DC_X1, false, -500000, "-----", kGrey,
     kRed},
    {"DC x1 zero", MODE_DC_X1, 0, false, 0, false, MODE_DC_X1, false, 0, "0.0", kGrey, kGrey},
    {"DC range bit ignored", MODE_DC_X1, 1234, true, 1234, false, MODE_DC_X1, false, 1234, "123.4", kBlue, kGrey},
    {"DC x10 1234", MODE_DC_X10, 1234, false, 1234, false, MODE_DC_X10, false, 1234, "12.34", kBlue, kGrey},
    {"DC x10 5", MODE_DC_X10, 5, false, 5, false, MODE_DC_X10, false, 5, "0.05", kBlue, kGrey},
    {"DC x10 zero", MODE_DC_X10, 0, false, 0, false, MODE_DC_X10, false, 0, "0.00", kGrey, kGrey},
    {"AC x1 range 1500", MODE_AC_X10, 1500, true, 15000, false, MODE_AC_X1, true, 15000, "150.0", kGrey, kGrey},
    {"AC x1 range -1500", MODE_AC_X10, -1500, true, 15000, false, MODE_AC_X1, true, 15000, "150.0", kGrey, kGrey},
    {"AC x1 range 15001 over", MODE_AC_X10, 15001, true, 15001, true, MODE_AC_X10, false, 500000, "-----", kGrey,
     kGrey},
    {"AC x10 range -1234", MODE_AC_X1, -1234, false, 1234, false, MODE_AC_X10, false, 1234, "12.34", kGrey, kGrey},
    {"AC x10 range -15001 over", MODE_AC_X1, -15001, false, 15001, true, MODE_AC_X10, false, 500000, "-----", kGrey,
     kGrey},
};

TEST(TakeReading, CountsModeAndOverRangeByModeAndRange) {
    for (const auto& c : kReadingCases) {
        SCOPED_TRACE(c.name);
        MeterStatus meter;
        meter.mode = c.mode;
        Readings readings;
        take_reading(readings, meter, ReadingReport{c.value, c.x1Range});
        EXPECT_EQ(readings.shown.counts, c.counts);
        EXPECT_EQ(readings.shown.overRange, c.overRange);
        EXPECT_EQ(readings.shown.acX1Range, c.acX1);
        EXPECT_EQ(readings.shown.mode, c.modeAfter);
        // The mode a reading selects must land in the meter's status as well as in the shown
        // reading, or the next frame would be judged with a stale one.
        EXPECT_EQ(meter.mode, c.modeAfter);
        EXPECT_EQ(readings.inBatch, 1);
        EXPECT_EQ(readings.lastQueued.number, 1u);
        EXPECT_EQ(queued(readings), std::vector<int32_t>{c.stored});
    }
}

TEST(ReadingDisplay, ShowsTheReadingAndItsPoleByModeAndRange) {
    for (const auto& c : kReadingCases) {
        SCOPED_TRACE(c.name);
        TestRig rig;
        rig.parse(statusFrame(onFlags(c.mode)));
        rig.parse(readingFrame(c.value, c.x1Range));
        EXPECT_EQ(rig.ui.text(DISPLAY_READING), c.shown);
        EXPECT_EQ(rig.ui.color(INDICATOR_READING_N), c.north);
        EXPECT_EQ(rig.ui.color(INDICATOR_READING_S), c.south);
        EXPECT_EQ(rig.session.meter().mode, c.modeAfter);
    }
}

// 20000 counts are over range in AC but not in DC. The status and the reading arrive in one batch,
// so the reading must be judged with the mode set by the status right in front of it, not by the
// one from the earlier batch.
TEST(ReadingDisplay, OverRangeIsJudgedWithTheModeBeforeTheFrame) {
    struct Row {
        const char* name;
        uint8_t from, to;
        bool over;
    };
    const Row rows[] = {{"DC to AC", MODE_DC_X10, MODE_AC_X10, true}, {"AC to DC", MODE_AC_X10, MODE_DC_X10, false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        TestRig rig;
        rig.receive(statusFrame(onFlags(r.from)));
        rig.receive(statusFrame(onFlags(r.to)) + readingFrame(20000));
        EXPECT_EQ(rig.session.readings().shown.overRange, r.over);
    }
}

// An AC x1 reading leaves one decimal on the display. If its range mark outlived the change to DC
// x10, 1234 counts would not come out as 12.34.
TEST(ReadingDisplay, TwoDecimalsAgainAfterAcX1) {
    TestRig rig;
    rig.receive(statusFrame(onFlags(MODE_AC_X1)) + readingFrame(1234, true));
    ASSERT_EQ(rig.ui.text(DISPLAY_READING), "123.4");
    rig.receive(statusFrame(onFlags(MODE_DC_X10)) + readingFrame(1234));
    EXPECT_EQ(rig.ui.text(DISPLAY_READING), "12.34");
}

TEST(ReadingDisplay, EveryReadingOfABatchIsKeptAndTheLastShown) {
    // Frames are five bytes long, so 51 of them make a batch of 255 bytes.
    for (int readings : {3, 51}) {
        SCOPED_TRACE(readings);
        TestRig rig;
        rig.receive(statusFrame(onFlags()));
        Bytes batch;
        for (int i = 1; i <= readings; ++i) batch = batch + readingFrame(static_cast<int16_t>(i * 10));
        rig.receive(batch);
        std::vector<int32_t> expected;
        for (int i = 1; i <= readings; ++i) expected.push_back(i * 10);
        EXPECT_EQ(rig.session.readings().inBatch, readings);
        EXPECT_EQ(queued(rig.session.readings()), expected);
        EXPECT_EQ(rig.session.readings().shown.counts, readings * 10);
        EXPECT_EQ(rig.ui.text(DISPLAY_READING), std::to_string(readings) + ".0");
    }
}

// Only in-range batches use up the three skips: 100, 200 and 300 change nothing on the display,
// 32701 shows its dashes in between without costing a skip, and 400 is the first one shown again.
// If the over-range batch counted too, 300 would already appear.
TEST(ReadingDisplay, AfterModeThreeInRangeUpdatesAreSkippedAndOverRangeIsShown) {
    TestRig rig;
    rig.receive(statusFrame(onFlags()) + readingFrame(50));
    ASSERT_TRUE(rig.ui.commit(SW_MODE));
    ASSERT_EQ(rig.session.readings().displayUpdatesToSkip, 3);
    const std::pair<int16_t, const char*> batches[] = {
        {100, " "}, {32701, "-----"}, {200, "-----"}, {300, "-----"}, {400, "40.0"}};
    for (const auto& [reading, shown] : batches) {
        SCOPED_TRACE(reading);
        rig.receive(readingFrame(reading));
        EXPECT_EQ(rig.ui.text(DISPLAY_READING), shown);
    }
    EXPECT_EQ(rig.session.readings().displayUpdatesToSkip, 0);
}

// A run stops at the record button also before any reading came, and also
// during a meter error, in which no sample would end it.
TEST(RecordButton, StopsARunWhateverTheMeterSends) {
    for (uint8_t errorCode : {0, 7}) {
        SCOPED_TRACE(int{errorCode});
        TestRig rig;
        rig.receive(statusFrame(onFlags()));
        rig.ui.toggleBox(CHECK_TRIG_ONLY);  // no periodic samples here
        ASSERT_TRUE(rig.ui.commit(SW_RECORD));
        ASSERT_TRUE(rig.session.recording());
        // Half a second without a reading: REC stops the run whatever the meter sends.
        for (int tick = 0; tick < 5; ++tick) rig.ui.tick(), rig.com.feed(statusFrame(onFlags(), errorCode));
        ASSERT_TRUE(rig.ui.commit(SW_RECORD));
        EXPECT_FALSE(rig.session.recording());
    }
}

}  // namespace
}  // namespace vx::test
