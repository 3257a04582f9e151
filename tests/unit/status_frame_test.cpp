#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/frame.h"
#include "tests/support/fakes.h"
#include "tests/unit/meter_rig.h"
#include "window/colours.h"
#include "window/control_groups.h"
#include "window/images.h"

namespace vx::test {
namespace {

void expectAllDimmed(TestRig& rig, bool dimmed) {
    for (int control : kFunctionControls) EXPECT_EQ(rig.ui.dimmed(control), dimmed) << control;
    EXPECT_FALSE(rig.ui.dimmed(SW_POWER));
}

TEST(StatusFrame, MeterOffAtStartDimsTheControlsOnce) {
    TestRig rig;
    const std::string powerImage = rig.ui.image(SW_POWER);
    rig.receive(statusFrame(0x00));
    expectAllDimmed(rig, true);
    EXPECT_EQ(rig.session.meter.offReportSeen, 1);
    EXPECT_EQ(rig.session.meter.loading, 0);
    EXPECT_EQ(rig.session.meter.poweredOn, 0);
    EXPECT_EQ(rig.ui.image(SW_POWER), powerImage);
    EXPECT_EQ(rig.ui.color(INDICATOR_DC), kGreyAtLoad);

    rig.ui.ctrl(NUM_MIN).dimmed = false;
    rig.receive(statusFrame(0x00) + statusFrame(0x00));
    EXPECT_FALSE(rig.ui.dimmed(NUM_MIN));
}

TEST(StatusFrame, MeterOnAndReadyAtStartMakesTheWindowOperable) {
    TestRig rig;
    rig.receive(statusFrame(onFlags()));
    expectAllDimmed(rig, false);
    EXPECT_EQ(rig.ui.image(SW_POWER), img::kPowerOn);
    EXPECT_EQ(rig.ui.color(INDICATOR_LOADING), kGrey);
    EXPECT_EQ(rig.ui.color(INDICATOR_REAL), kGreen);
    EXPECT_EQ(rig.ui.color(INDICATOR_HOLD), kGrey);
    EXPECT_EQ(rig.ui.color(INDICATOR_DC), kLightBlue);
    EXPECT_EQ(rig.ui.color(INDICATOR_DC10), kGrey);
    EXPECT_EQ(rig.ui.color(INDICATOR_AC), kGreyAtLoad);  // the mode did not change
    EXPECT_EQ(rig.ui.text(SYMBOL_AC_DC), " ");
    EXPECT_EQ(rig.session.meter.readySincePowerOn, 1);
    EXPECT_EQ(rig.session.meter.autoOffEnabled, 1);
    EXPECT_EQ(rig.session.meter.lastStatusFlags, onFlags());
}

TEST(StatusFrame, FlagsEqualToTheStartingOldStateOnlyReadTheErrorCode) {
    TestRig rig;
    rig.receive(statusFrame(0xFF, 3) + readingFrame(100));
    EXPECT_EQ(rig.session.meter.poweredOn, 0);
    EXPECT_EQ(rig.session.meter.loading, 1);
    EXPECT_EQ(rig.session.meter.errorReported, 0);  // still counted as loading
    EXPECT_EQ(rig.session.readings.inBatch, 0);
    EXPECT_TRUE(rig.ui.dimmed(SW_HOLD));
    EXPECT_EQ(rig.ui.text(DISPLAY_READING), " ");
}

TEST(StatusFrame, ErrorCodeShowsWithUnchangedFlags) {
    const std::pair<uint8_t, const char*> codes[] = {{3, "Err3"}, {12, "Err12"}, {255, "Err255"}};
    for (const auto& [code, text] : codes) {
        SCOPED_TRACE(text);
        TestRig rig;
        rig.receive(statusFrame(onFlags()) + readingFrame(5));
        ASSERT_EQ(rig.ui.color(INDICATOR_READING_N), kBlue);
        rig.receive(statusFrame(onFlags(), code));
        EXPECT_EQ(rig.ui.text(DISPLAY_READING), text);
        EXPECT_EQ(rig.ui.color(INDICATOR_READING_N), kGrey);
        EXPECT_EQ(rig.ui.color(INDICATOR_READING_S), kGrey);
        EXPECT_EQ(rig.session.meter.errorReported, 1);

        rig.receive(statusFrame(onFlags()));
        EXPECT_EQ(rig.session.meter.errorReported, 0);
        EXPECT_EQ(rig.ui.text(DISPLAY_READING), text);  // until the next reading
    }
}

TEST(StatusFrame, ErrorCodeWhileLoadingChangesNothing) {
    for (uint8_t errorBefore : {0, 1}) {
        SCOPED_TRACE(int{errorBefore});
        TestRig rig;
        rig.receive(statusFrame(onFlags(), errorBefore ? 7 : 0));
        rig.receive(statusFrame(onFlags(MODE_DC_X1, STATUS_LOADING), 4));
        EXPECT_EQ(rig.session.meter.errorReported, errorBefore);
        EXPECT_EQ(rig.ui.text(DISPLAY_READING), "-----");
    }
}

TEST(StatusFrame, MeterSwitchedOffGivesTheOffLook) {
    TestRig rig;
    rig.receive(statusFrame(onFlags(MODE_DC_X10)) + readingFrame(-5));
    rig.session.trigger.armed = 1;
    for (int control : {DISPLAY_CAPTURE, DISPLAY_DATA_COUNT, DISPLAY_FILE_NAME})
        rig.ui.setValue(control, std::string_view("shown"));
    rig.receive(statusFrame(0x00));

    expectAllDimmed(rig, true);
    for (int control : kIndicatorTexts) EXPECT_EQ(rig.ui.color(control), kGrey) << control;
    for (int control : {DISPLAY_READING, DISPLAY_CAPTURE, DISPLAY_DATA_COUNT}) EXPECT_EQ(rig.ui.text(control), " ") << control;
    EXPECT_EQ(rig.ui.text(DISPLAY_FILE_NAME), "shown");  // the file written last stays named
    EXPECT_EQ(rig.ui.image(SW_POWER), img::kPowerOff);
    EXPECT_EQ(rig.ui.image(SW_TRIGGER), img::kTrigger);
    EXPECT_EQ(rig.ui.color(TITLE_RECORD), kWhite);
    EXPECT_EQ(rig.session.trigger.armed, 0);
    EXPECT_EQ(rig.session.meter.readySincePowerOn, 0);
    EXPECT_EQ(rig.session.meter.poweredOn, 0);
    EXPECT_EQ(rig.session.meter.loading, 0);
}

TEST(StatusFrame, EndOfLoadingMakesTheWindowOperable) {
    for (uint8_t triggerOnly : {0, 1}) {
        SCOPED_TRACE(int{triggerOnly});
        TestRig rig;
        rig.session.run.triggerOnly = triggerOnly;
        rig.receive(statusFrame(0x00));
        rig.receive(statusFrame(onFlags(MODE_DC_X1, STATUS_LOADING)) + readingFrame(100));
        EXPECT_EQ(rig.ui.image(SW_POWER), img::kPowerOn);
        EXPECT_EQ(rig.ui.color(INDICATOR_LOADING), kOrange);
        EXPECT_EQ(rig.ui.text(DISPLAY_READING), "10.0");  // readings come through while loading
        expectAllDimmed(rig, true);

        rig.session.readings.overRange = 1;
        rig.receive(statusFrame(onFlags()));
        EXPECT_EQ(rig.ui.color(INDICATOR_LOADING), kGrey);
        EXPECT_EQ(rig.ui.color(INDICATOR_REAL), kGreen);
        EXPECT_EQ(rig.ui.dimmed(NUM_RECORD_CYCLE), triggerOnly == 1);
        EXPECT_FALSE(rig.ui.dimmed(SW_RECORD));
        EXPECT_EQ(rig.session.readings.overRange, 0);
        EXPECT_EQ(rig.session.meter.loading, 0);
        EXPECT_EQ(rig.session.meter.readySincePowerOn, 1);
    }
}

TEST(StatusFrame, MeterBackOnWithoutLoadingShowsReadingsOnly) {
    TestRig rig;
    rig.receive(statusFrame(onFlags()));
    rig.receive(statusFrame(0x00));
    rig.receive(statusFrame(onFlags(MODE_DC_X10)) + readingFrame(1234));
    EXPECT_EQ(rig.session.meter.poweredOn, 1);
    EXPECT_EQ(rig.ui.image(SW_POWER), img::kPowerOn);
    EXPECT_EQ(rig.ui.text(DISPLAY_READING), "123.4");  // the mode is not applied yet
    EXPECT_EQ(rig.ui.color(INDICATOR_DC10), kGrey);
    expectAllDimmed(rig, true);
}

TEST(StatusFrame, IndicatorsFollowModeAndHold) {
    struct Row {
        const char* name;
        uint8_t before, after;
        int dc, dc10, ac, real, hold;
        const char* symbol;
        int boxMode;
    };
    const uint8_t dc1 = onFlags(MODE_DC_X1), dc10 = onFlags(MODE_DC_X10), ac = onFlags(MODE_AC_X1);
    const Row rows[] = {
        {"DC x10 to AC", dc10, ac, kGrey, kGrey, kLightBlue, kGreen, kGrey, "~", CONTROL_INDICATOR},
        {"AC to DC x1", ac, dc1, kLightBlue, kGrey, kGrey, kGreen, kGrey, " ", CONTROL_OPERABLE},
        {"DC x1 to DC x10", dc1, dc10, kGrey, kLightBlue, kGrey, kGreen, kGrey, " ", CONTROL_OPERABLE},
        {"hold in AC", ac, onFlags(MODE_AC_X1, STATUS_HOLD), kGrey, kGrey, kLightBlue, kGrey, kGreen, "~",
         CONTROL_INDICATOR},
        {"hold in DC x1", dc1, onFlags(MODE_DC_X1, STATUS_HOLD), kLightBlue, kGrey, kGreyAtLoad, kGrey, kGreen,
         " ", CONTROL_OPERABLE},
        {"AC x10 reported", ac, onFlags(MODE_AC_X10), kGrey, kGrey, kLightBlue, kGreen, kGrey, "~",
         CONTROL_INDICATOR},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        TestRig rig;
        rig.receive(statusFrame(r.before));
        rig.receive(statusFrame(r.after));
        EXPECT_EQ(rig.ui.color(INDICATOR_DC), r.dc);
        EXPECT_EQ(rig.ui.color(INDICATOR_DC10), r.dc10);
        EXPECT_EQ(rig.ui.color(INDICATOR_AC), r.ac);
        EXPECT_EQ(rig.ui.color(INDICATOR_REAL), r.real);
        EXPECT_EQ(rig.ui.color(INDICATOR_HOLD), r.hold);
        EXPECT_EQ(rig.ui.text(SYMBOL_AC_DC), r.symbol);
        EXPECT_EQ(rig.ui.ctrl(OPTION_POLARITY).mode, r.boxMode);
        EXPECT_EQ(rig.ui.ctrl(OPTION_MAGNITUDE).mode, r.boxMode);
        EXPECT_EQ(rig.session.meter.hold, (r.after & STATUS_HOLD) ? 1 : 0);
        EXPECT_EQ(rig.session.meter.mode, r.after >> STATUS_MODE_SHIFT);
        EXPECT_EQ(rig.session.meter.modeAtLastStatus, rig.session.meter.mode);
    }
}

TEST(StatusFrame, FlagBitsSetOverRangeAndAutomaticPowerOff) {
    struct Row {
        uint8_t extra;
        uint8_t over, autoOff;
    };
    const Row rows[] = {{0, 0, 1}, {STATUS_AUTO_OFF_DISABLED, 0, 0}, {STATUS_OVER_RANGE, 1, 1}};
    for (const auto& r : rows) {
        SCOPED_TRACE(int{r.extra});
        TestRig rig;
        rig.receive(statusFrame(onFlags(MODE_DC_X1, r.extra)));
        EXPECT_EQ(rig.session.readings.overRange, r.over);
        EXPECT_EQ(rig.session.meter.autoOffEnabled, r.autoOff);
    }
}

TEST(StatusFrame, LimitRangesFollowTheReportedMode) {
    struct Row {
        const char* name;
        std::vector<uint8_t> flags;
        double maximum;
        int digits;
    };
    const Row rows[] = {
        {"DC x1", {onFlags(MODE_DC_X1)}, 3000.0, 1},
        {"DC x10", {onFlags(MODE_DC_X10)}, 300.0, 2},
        {"AC x10", {onFlags(MODE_AC_X10)}, 1500.0, 2},
        {"DC x10 to AC x10", {onFlags(MODE_DC_X10), onFlags(MODE_AC_X10)}, 1500.0, 2},
        {"AC x1 keeps the ranges", {onFlags(MODE_DC_X10), onFlags(MODE_AC_X1)}, 300.0, 2},
        {"meter off", {onFlags(MODE_DC_X10), 0x00}, 3000.0, 1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        TestRig rig;
        for (uint8_t flags : r.flags) rig.receive(statusFrame(flags));
        for (int field : {NUM_MIN, NUM_MAX}) {
            EXPECT_EQ(rig.ui.ctrl(field).maximum, r.maximum) << field;
            EXPECT_EQ(rig.ui.ctrl(field).digits, r.digits) << field;
        }
    }
}

TEST(StatusFrame, MeterSwitchedOffDuringARecordingWritesItsFile) {
    TestRig rig;
    rig.receive(statusFrame(onFlags()));
    startRecording(rig, {100, 200});
    rig.receive(statusFrame(0x00));

    ASSERT_EQ(rig.files.files.count(kFirstDataFile), 1u);
    EXPECT_NE(rig.files.files[kFirstDataFile].find("Data Counts:,2,\n"), std::string::npos);
    EXPECT_EQ(rig.session.run.running, 0);
    EXPECT_EQ(rig.ui.text(CAPTION_RECORD_ACTION), "START");
    EXPECT_EQ(rig.ui.image(SW_RECORD), img::kRecordIdle);
    // then the off look, as without a recording
    expectAllDimmed(rig, true);
    EXPECT_EQ(rig.ui.text(DISPLAY_FILE_NAME), "R240303-0905-07.csv");
    EXPECT_EQ(rig.ui.color(TITLE_RECORD), kWhite);
    EXPECT_EQ(rig.ui.image(SW_POWER), img::kPowerOff);
}

TEST(StatusFrame, EndOfLoadingDuringARecordingEndsItAsAStop) {
    for (bool triggerOnly : {false, true}) {
        SCOPED_TRACE(triggerOnly);
        TestRig rig;
        rig.receive(statusFrame(onFlags()));  // automatic power-off on
        if (triggerOnly) rig.ui.toggleBox(CHECK_TRIG_ONLY);
        startRecording(rig, {100, 200, 300});
        ASSERT_EQ(rig.com.writes.size(), 1u);  // automatic power-off switched off
        rig.receive(statusFrame(onFlags(MODE_DC_X1, STATUS_LOADING)));
        ASSERT_EQ(rig.session.run.running, 1);
        rig.receive(statusFrame(onFlags()));

        ASSERT_EQ(rig.files.files.count(kFirstDataFile), 1u);
        EXPECT_NE(rig.files.files[kFirstDataFile].find("Data Counts:,3,\n"), std::string::npos);
        EXPECT_EQ(rig.com.writes.size(), 1u);  // the restarted meter is not toggled
        EXPECT_EQ(rig.session.run.running, 0);
        EXPECT_EQ(rig.session.run.sampleCount, 0);
        EXPECT_EQ(rig.ui.text(CAPTION_RECORD_ACTION), "START");
        EXPECT_EQ(rig.ui.image(SW_RECORD), img::kRecordIdle);
        EXPECT_EQ(rig.ui.color(TITLE_RECORD), kWhite);
        EXPECT_FALSE(rig.ui.dimmed(CHECK_TRIG_ONLY));
        EXPECT_EQ(rig.ui.dimmed(NUM_RECORD_CYCLE), triggerOnly);
        EXPECT_EQ(rig.session.trigger.armed, 0);
        if (triggerOnly) {
            EXPECT_EQ(rig.ui.image(SW_TRIGGER), img::kTrigger);
        }

        for (int i = 0; i < 10; ++i) rig.receive(readingFrame(100));
        EXPECT_EQ(rig.ui.color(TITLE_RECORD), kWhite);  // no title blink left behind
    }
}

}  // namespace
}  // namespace vx::test
