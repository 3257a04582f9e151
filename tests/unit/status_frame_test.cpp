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
    for (int control : fun_sw) EXPECT_EQ(rig.ui.dimmed(control), dimmed) << control;
    EXPECT_FALSE(rig.ui.dimmed(SW_POWER));
}

TEST(StatusFrame, MeterOffAtStartDimsTheControlsOnce) {
    TestRig rig;
    const std::string powerImage = rig.ui.ctrl(SW_POWER).image;
    rig.receive(statusFrame(0x00));
    expectAllDimmed(rig, true);
    EXPECT_EQ(rig.st.one_check_start, 1);
    EXPECT_EQ(rig.st.load_state, 0);
    EXPECT_EQ(rig.st.power_state, 0);
    EXPECT_EQ(rig.ui.ctrl(SW_POWER).image, powerImage);
    EXPECT_EQ(rig.ui.color(TEXTMSG_DC), kGreyAtLoad);

    rig.ui.ctrl(NUM_MIN).dimmed = false;
    rig.receive(statusFrame(0x00) + statusFrame(0x00));
    EXPECT_FALSE(rig.ui.dimmed(NUM_MIN));
}

TEST(StatusFrame, MeterOnAndReadyAtStartMakesTheWindowOperable) {
    TestRig rig;
    rig.receive(statusFrame(onFlags()));
    expectAllDimmed(rig, false);
    EXPECT_EQ(rig.ui.ctrl(SW_POWER).image, img::kPowerOn);
    EXPECT_EQ(rig.ui.color(TEXTMSG_LOAD), kGrey);
    EXPECT_EQ(rig.ui.color(TEXTMSG_REAL), kGreen);
    EXPECT_EQ(rig.ui.color(TEXTMSG_HOLD), kGrey);
    EXPECT_EQ(rig.ui.color(TEXTMSG_DC), kLightBlue);
    EXPECT_EQ(rig.ui.color(TEXTMSG_DC10), kGrey);
    EXPECT_EQ(rig.ui.color(TEXTMSG_AC_AUTO), kGreyAtLoad);  // the mode did not change
    EXPECT_EQ(rig.ui.text(TEXTSYM_ACDC), " ");
    EXPECT_EQ(rig.st.once_exe, 1);
    EXPECT_EQ(rig.st.auto_off_chk, 1);
    EXPECT_EQ(rig.st.old_state, onFlags());
}

TEST(StatusFrame, FlagsEqualToTheStartingOldStateOnlyReadTheErrorCode) {
    TestRig rig;
    rig.receive(statusFrame(0xFF, 3) + readingFrame(100));
    EXPECT_EQ(rig.st.power_state, 0);
    EXPECT_EQ(rig.st.load_state, 1);
    EXPECT_EQ(rig.st.error_gen, 0);  // still counted as loading
    EXPECT_EQ(rig.st.buf_count, 0);
    EXPECT_TRUE(rig.ui.dimmed(SW_HOLD));
    EXPECT_EQ(rig.ui.text(TEXTMSG_CUR), " ");
}

TEST(StatusFrame, ErrorCodeShowsWithUnchangedFlags) {
    const std::pair<uint8_t, const char*> codes[] = {{3, "Err3"}, {12, "Err12"}, {255, "Err255"}};
    for (const auto& [code, text] : codes) {
        SCOPED_TRACE(text);
        TestRig rig;
        rig.receive(statusFrame(onFlags()) + readingFrame(5));
        ASSERT_EQ(rig.ui.color(TEXTMSG_cN), kBlue);
        rig.receive(statusFrame(onFlags(), code));
        EXPECT_EQ(rig.ui.text(TEXTMSG_CUR), text);
        EXPECT_EQ(rig.ui.color(TEXTMSG_cN), kGrey);
        EXPECT_EQ(rig.ui.color(TEXTMSG_cS), kGrey);
        EXPECT_EQ(rig.st.error_gen, 1);

        rig.receive(statusFrame(onFlags()));
        EXPECT_EQ(rig.st.error_gen, 0);
        EXPECT_EQ(rig.ui.text(TEXTMSG_CUR), text);  // until the next reading
    }
}

TEST(StatusFrame, ErrorCodeWhileLoadingChangesNothing) {
    for (uint8_t errorBefore : {0, 1}) {
        SCOPED_TRACE(int{errorBefore});
        TestRig rig;
        rig.receive(statusFrame(onFlags(), errorBefore ? 7 : 0));
        rig.receive(statusFrame(onFlags(MODE_DC_X1, STAT_LOADING), 4));
        EXPECT_EQ(rig.st.error_gen, errorBefore);
        EXPECT_EQ(rig.ui.text(TEXTMSG_CUR), "-----");
    }
}

TEST(StatusFrame, MeterSwitchedOffGivesTheOffLook) {
    TestRig rig;
    rig.receive(statusFrame(onFlags(MODE_DC_X10)) + readingFrame(-5));
    rig.st.In_Trig_mode = 1;
    for (int control : {TEXTMSG_TRIG, TEXTMSG_DATACOUNT, TEXTMSG_FNAME})
        rig.ui.SetCtrlVal(control, std::string_view("shown"));
    rig.receive(statusFrame(0x00));

    expectAllDimmed(rig, true);
    for (int control : disp_MSG) EXPECT_EQ(rig.ui.color(control), kGrey) << control;
    for (int control : {TEXTMSG_CUR, TEXTMSG_TRIG, TEXTMSG_DATACOUNT, TEXTMSG_FNAME})
        EXPECT_EQ(rig.ui.text(control), " ") << control;
    EXPECT_EQ(rig.ui.ctrl(SW_POWER).image, img::kPowerOff);
    EXPECT_EQ(rig.ui.ctrl(SW_TRIG).image, img::kTrigger);
    EXPECT_EQ(rig.ui.color(TEXTTITLE_REC), kWhite);
    EXPECT_EQ(rig.st.In_Trig_mode, 0);
    EXPECT_EQ(rig.st.once_exe, 0);
    EXPECT_EQ(rig.st.power_state, 0);
    EXPECT_EQ(rig.st.load_state, 0);
}

TEST(StatusFrame, EndOfLoadingMakesTheWindowOperable) {
    for (uint8_t triggerOnly : {0, 1}) {
        SCOPED_TRACE(int{triggerOnly});
        TestRig rig;
        rig.st.continue_rec = triggerOnly;
        rig.receive(statusFrame(0x00));
        rig.receive(statusFrame(onFlags(MODE_DC_X1, STAT_LOADING)) + readingFrame(100));
        EXPECT_EQ(rig.ui.ctrl(SW_POWER).image, img::kPowerOn);
        EXPECT_EQ(rig.ui.color(TEXTMSG_LOAD), kOrange);
        EXPECT_EQ(rig.ui.text(TEXTMSG_CUR), "10.0");  // readings come through while loading
        expectAllDimmed(rig, true);

        rig.st.mOver_lange = 1;
        rig.receive(statusFrame(onFlags()));
        EXPECT_EQ(rig.ui.color(TEXTMSG_LOAD), kGrey);
        EXPECT_EQ(rig.ui.color(TEXTMSG_REAL), kGreen);
        EXPECT_EQ(rig.ui.dimmed(NUM_recTIME), triggerOnly == 1);
        EXPECT_FALSE(rig.ui.dimmed(SW_RECORD));
        EXPECT_EQ(rig.st.mOver_lange, 0);
        EXPECT_EQ(rig.st.load_state, 0);
        EXPECT_EQ(rig.st.once_exe, 1);
    }
}

TEST(StatusFrame, MeterBackOnWithoutLoadingShowsReadingsOnly) {
    TestRig rig;
    rig.receive(statusFrame(onFlags()));
    rig.receive(statusFrame(0x00));
    rig.receive(statusFrame(onFlags(MODE_DC_X10)) + readingFrame(1234));
    EXPECT_EQ(rig.st.power_state, 1);
    EXPECT_EQ(rig.ui.ctrl(SW_POWER).image, img::kPowerOn);
    EXPECT_EQ(rig.ui.text(TEXTMSG_CUR), "123.4");  // the mode is not applied yet
    EXPECT_EQ(rig.ui.color(TEXTMSG_DC10), kGrey);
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
        {"DC x10 to AC", dc10, ac, kGrey, kGrey, kLightBlue, kGreen, kGrey, "~", CTRL_INDICATOR},
        {"AC to DC x1", ac, dc1, kLightBlue, kGrey, kGrey, kGreen, kGrey, " ", CTRL_OPERABLE},
        {"DC x1 to DC x10", dc1, dc10, kGrey, kLightBlue, kGrey, kGreen, kGrey, " ", CTRL_OPERABLE},
        {"hold in AC", ac, onFlags(MODE_AC_X1, STAT_HOLD), kGrey, kGrey, kLightBlue, kGrey, kGreen, "~",
         CTRL_INDICATOR},
        {"hold in DC x1", dc1, onFlags(MODE_DC_X1, STAT_HOLD), kLightBlue, kGrey, kGreyAtLoad, kGrey, kGreen,
         " ", CTRL_OPERABLE},
        {"AC x10 reported", ac, onFlags(MODE_AC_X10), kGrey, kGrey, kLightBlue, kGreen, kGrey, "~",
         CTRL_INDICATOR},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        TestRig rig;
        rig.receive(statusFrame(r.before));
        rig.receive(statusFrame(r.after));
        EXPECT_EQ(rig.ui.color(TEXTMSG_DC), r.dc);
        EXPECT_EQ(rig.ui.color(TEXTMSG_DC10), r.dc10);
        EXPECT_EQ(rig.ui.color(TEXTMSG_AC_AUTO), r.ac);
        EXPECT_EQ(rig.ui.color(TEXTMSG_REAL), r.real);
        EXPECT_EQ(rig.ui.color(TEXTMSG_HOLD), r.hold);
        EXPECT_EQ(rig.ui.text(TEXTSYM_ACDC), r.symbol);
        EXPECT_EQ(rig.ui.ctrl(CKBOX_NS).mode, r.boxMode);
        EXPECT_EQ(rig.ui.ctrl(CKBOX_NONE).mode, r.boxMode);
        EXPECT_EQ(rig.st.peakHold, (r.after & STAT_HOLD) ? 1 : 0);
        EXPECT_EQ(rig.st.measure_mode, r.after >> STAT_MODE_SHIFT);
        EXPECT_EQ(rig.st.old_mea_mode, rig.st.measure_mode);
    }
}

TEST(StatusFrame, FlagBitsSetOverRangeAndAutomaticPowerOff) {
    struct Row {
        uint8_t extra;
        uint8_t over, autoOff;
    };
    const Row rows[] = {{0, 0, 1}, {STAT_AUTO_OFF_DISABLED, 0, 0}, {STAT_OVER, 1, 1}};
    for (const auto& r : rows) {
        SCOPED_TRACE(int{r.extra});
        TestRig rig;
        rig.receive(statusFrame(onFlags(MODE_DC_X1, r.extra)));
        EXPECT_EQ(rig.st.mOver_lange, r.over);
        EXPECT_EQ(rig.st.auto_off_chk, r.autoOff);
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
    EXPECT_EQ(rig.st.recording_data, 0);
    EXPECT_EQ(rig.ui.text(TEXTMSG_REC2), "START");
    EXPECT_EQ(rig.ui.ctrl(SW_RECORD).image, img::kRecordIdle);
    // then the off look, as without a recording
    expectAllDimmed(rig, true);
    EXPECT_EQ(rig.ui.text(TEXTMSG_FNAME), " ");
    EXPECT_EQ(rig.ui.color(TEXTTITLE_REC), kWhite);
    EXPECT_EQ(rig.ui.ctrl(SW_POWER).image, img::kPowerOff);
}

TEST(StatusFrame, EndOfLoadingDuringARecordingEndsItAsAStop) {
    for (bool triggerOnly : {false, true}) {
        SCOPED_TRACE(triggerOnly);
        TestRig rig;
        rig.receive(statusFrame(onFlags()));  // automatic power-off on
        if (triggerOnly) rig.ui.toggleBox(CHECK_JUDGE_TRIG);
        startRecording(rig, {100, 200, 300});
        ASSERT_EQ(rig.com.writes.size(), 1u);  // automatic power-off switched off
        rig.receive(statusFrame(onFlags(MODE_DC_X1, STAT_LOADING)));
        ASSERT_EQ(rig.st.recording_data, 1);
        rig.receive(statusFrame(onFlags()));

        ASSERT_EQ(rig.files.files.count(kFirstDataFile), 1u);
        EXPECT_NE(rig.files.files[kFirstDataFile].find("Data Counts:,3,\n"), std::string::npos);
        EXPECT_EQ(rig.com.writes.size(), 1u);  // the restarted meter is not toggled
        EXPECT_EQ(rig.st.recording_data, 0);
        EXPECT_EQ(rig.st.data_count, 0);
        EXPECT_EQ(rig.ui.text(TEXTMSG_REC2), "START");
        EXPECT_EQ(rig.ui.ctrl(SW_RECORD).image, img::kRecordIdle);
        EXPECT_EQ(rig.ui.color(TEXTTITLE_REC), kWhite);
        EXPECT_FALSE(rig.ui.dimmed(CHECK_JUDGE_TRIG));
        EXPECT_EQ(rig.ui.dimmed(NUM_recTIME), triggerOnly);
        EXPECT_EQ(rig.st.In_Trig_mode, 0);
        if (triggerOnly) {
            EXPECT_EQ(rig.ui.ctrl(SW_TRIG).image, img::kTrigger);
        }

        for (int i = 0; i < 10; ++i) rig.receive(readingFrame(100));
        EXPECT_EQ(rig.ui.color(TEXTTITLE_REC), kWhite);  // no title blink left behind
    }
}

}  // namespace
}  // namespace vx::test
