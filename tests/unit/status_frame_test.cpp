/*
 * Feeds status frames, some with an error code and some followed by readings, to a window on
 * fakes, and checks the session's picture of the meter along with the controls, colours, images
 * and texts. What a frame does depends on the state before it: off, loading, ready or recording.
 * Tests therefore often bring the rig into a state first and then send the frame that matters. The
 * error code is read even when the flags are the same as before.
 */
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

// The power button is checked apart: it stays operable whether the other controls are dimmed or
// not.
void expectAllDimmed(TestRig& rig, bool dimmed) {
    for (int control : kFunctionControls) EXPECT_EQ(rig.ui.dimmed(control), dimmed) << control;
    EXPECT_FALSE(rig.ui.dimmed(SW_POWER));
}

TEST(StatusFrame, MeterOffAtStartDimsTheControlsOnce) {
    // Keeps, for each report of a meter that is off, whether it was marked as the first one.
    struct OffReports : SessionObserver {
        std::vector<bool> first;
        void meterStatusChanged(const MeterStatusChanged& changed) override {
            if (changed.change == MeterChange::ReportedOff) first.push_back(changed.firstOffReport);
        }
    } offReports;
    TestRig rig(&offReports);
    // Taken before the frame, since an off report at the start must leave the image as it was at
    // load.
    const std::string powerImage = rig.ui.image(SW_POWER);
    rig.receive(statusFrame(0x00));
    expectAllDimmed(rig, true);
    EXPECT_TRUE(rig.session.meter().offReportSeen);
    EXPECT_FALSE(rig.session.meter().loading);
    EXPECT_FALSE(rig.session.meter().poweredOn);
    EXPECT_EQ(rig.ui.image(SW_POWER), powerImage);
    EXPECT_EQ(rig.ui.color(INDICATOR_DC), kGreyAtLoad);

    rig.receive(statusFrame(0x00));
    rig.receive(statusFrame(0x00));
    // Three off frames give three notices, and just the first carries the mark, so an observer can
    // tell it from the repeats.
    EXPECT_EQ(offReports.first, (std::vector<bool>{true, false, false}));
    expectAllDimmed(rig, true);
}

TEST(StatusFrame, MeterOnAndReadyAtStartMakesTheWindowOperable) {
    TestRig rig;
    // The first status is already on and ready, with no off or loading before it, and that is
    // enough to make the controls operable.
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
    EXPECT_TRUE(rig.session.meter().readySincePowerOn);
    EXPECT_TRUE(rig.session.meter().autoOffEnabled);
    EXPECT_EQ(rig.session.meter().lastStatusFlags, onFlags());
}

TEST(StatusFrame, FlagsEqualToTheStartingOldStateOnlyReadTheErrorCode) {
    TestRig rig;
    // These flags equal the value the session starts with, so no change is seen: the meter stays
    // off and loading. Error code 3 is not reported for a loading meter, and the reading sent
    // along is neither counted nor shown.
    rig.receive(statusFrame(0xFF, 3) + readingFrame(100));
    EXPECT_FALSE(rig.session.meter().poweredOn);
    EXPECT_TRUE(rig.session.meter().loading);
    EXPECT_FALSE(rig.session.meter().errorReported);  // still counted as loading
    EXPECT_EQ(rig.session.readings().inBatch, 0);
    EXPECT_TRUE(rig.ui.dimmed(SW_HOLD));
    EXPECT_EQ(rig.ui.text(DISPLAY_READING), " ");
}

TEST(StatusFrame, ErrorCodeShowsWithUnchangedFlags) {
    const std::pair<uint8_t, const char*> codes[] = {{3, "Err3"}, {12, "Err12"}, {255, "Err255"}};
    for (const auto& [code, text] : codes) {
        SCOPED_TRACE(text);
        TestRig rig;
        // A positive reading lights N, so the grey further down shows that the error put it out.
        rig.receive(statusFrame(onFlags()) + readingFrame(5));
        ASSERT_EQ(rig.ui.color(INDICATOR_READING_N), kBlue);
        // The flags are those of the frame before, so the code alone brings the change: 12 shows
        // as Err12.
        rig.receive(statusFrame(onFlags(), code));
        EXPECT_EQ(rig.ui.text(DISPLAY_READING), text);
        EXPECT_EQ(rig.ui.color(INDICATOR_READING_N), kGrey);
        EXPECT_EQ(rig.ui.color(INDICATOR_READING_S), kGrey);
        EXPECT_TRUE(rig.session.meter().errorReported);
        EXPECT_EQ(rig.session.meter().errorCode, code);

        rig.receive(statusFrame(onFlags()));
        EXPECT_FALSE(rig.session.meter().errorReported);
        EXPECT_EQ(rig.ui.text(DISPLAY_READING), text);  // until the next reading
    }
}

TEST(StatusFrame, ErrorCodeWhileLoadingChangesNothing) {
    // While the meter loads, an error known before must stay and a new code must not be taken up.
    // Code 7 followed by 4 leaves errorReported true; 0 followed by 4 leaves it false.
    for (bool errorBefore : {false, true}) {
        SCOPED_TRACE(errorBefore);
        TestRig rig;
        rig.receive(statusFrame(onFlags(), errorBefore ? 7 : 0));
        rig.receive(statusFrame(onFlags(MODE_DC_X1, STATUS_LOADING), 4));
        EXPECT_EQ(rig.session.meter().errorReported, errorBefore);
        EXPECT_EQ(rig.ui.text(DISPLAY_READING), "-----");
    }
}

TEST(StatusFrame, MeterSwitchedOffGivesTheOffLook) {
    TestRig rig;
    // A negative reading, so that the capture taken below lights its S side.
    rig.receive(statusFrame(onFlags(MODE_DC_X10)) + readingFrame(-5));
    // Every display and indicator lit by a trigger-only run with a judged capture.
    rig.ui.toggleBox(CHECK_JUDGMENT);
    rig.ui.toggleBox(CHECK_TRIG_ONLY);
    ASSERT_TRUE(rig.ui.commit(SW_RECORD));
    // The trigger image blinks, so readings are fed until it is lit; the limit of 20 ends the loop
    // if it never is.
    for (int i = 0; i < 20 && rig.ui.image(SW_TRIGGER) != img::kTriggerLit; ++i) rig.receive(readingFrame(-5));
    rig.ui.rightClick();
    // Makes sure that there is something to clear. Without these checks, the ones after the off
    // frame could pass on a window that was blank all along.
    for (int control : {DISPLAY_READING, DISPLAY_CAPTURE, DISPLAY_DATA_COUNT}) ASSERT_NE(rig.ui.text(control), " ");
    ASSERT_EQ(rig.ui.color(INDICATOR_CAPTURE_S), kRed);
    ASSERT_EQ(rig.ui.color(INDICATOR_NG), kRed);
    ASSERT_EQ(rig.ui.image(SW_TRIGGER), img::kTriggerLit);

    rig.receive(statusFrame(0x00));

    expectAllDimmed(rig, true);
    // Each indicator turns kGrey here, whereas a meter that is off from the start leaves
    // INDICATOR_DC at kGreyAtLoad.
    for (int control : kIndicatorTexts) EXPECT_EQ(rig.ui.color(control), kGrey) << control;
    for (int control : {DISPLAY_READING, DISPLAY_CAPTURE, DISPLAY_DATA_COUNT}) EXPECT_EQ(rig.ui.text(control), " ") << control;
    EXPECT_EQ(rig.ui.text(DISPLAY_FILE_NAME), "R240303-0905-07.csv");  // the file written last stays named
    EXPECT_EQ(rig.ui.image(SW_POWER), img::kPowerOff);
    EXPECT_EQ(rig.ui.image(SW_TRIGGER), img::kTrigger);
    EXPECT_EQ(rig.ui.color(TITLE_RECORD), kWhite);
    EXPECT_FALSE(rig.session.triggerArmed());
    EXPECT_FALSE(rig.session.recording());
    EXPECT_FALSE(rig.session.meter().readySincePowerOn);
    EXPECT_FALSE(rig.session.meter().poweredOn);
    EXPECT_FALSE(rig.session.meter().loading);
}

TEST(StatusFrame, EndOfLoadingMakesTheWindowOperable) {
    for (bool triggerOnly : {false, true}) {
        SCOPED_TRACE(triggerOnly);
        TestRig rig;
        rig.session.setTriggerOnly(triggerOnly);
        rig.receive(statusFrame(0x00));
        // Off, then loading, then ready is the path of a meter being switched on. Here the loading
        // flag is still set, so the power image changes while the controls stay dimmed.
        rig.receive(statusFrame(onFlags(MODE_DC_X1, STATUS_LOADING)) + readingFrame(100));
        EXPECT_EQ(rig.ui.image(SW_POWER), img::kPowerOn);
        EXPECT_EQ(rig.ui.color(INDICATOR_LOADING), kOrange);
        EXPECT_EQ(rig.ui.text(DISPLAY_READING), "10.0");  // readings come through while loading
        expectAllDimmed(rig, true);
        // Sets the over-range mark and leaves readings in the queue; the end of loading must clear
        // both.
        rig.receive(readingFrame(32701));
        ASSERT_TRUE(rig.session.readings().shown.overRange);
        ASSERT_GT(rig.session.readings().queuedCount, 0);

        rig.receive(statusFrame(onFlags()));
        EXPECT_EQ(rig.ui.color(INDICATOR_LOADING), kGrey);
        EXPECT_EQ(rig.ui.color(INDICATOR_REAL), kGreen);
        // A trigger-only run samples on captures and not by the cycle, so that field stays dimmed
        // while the record button becomes operable.
        EXPECT_EQ(rig.ui.dimmed(NUM_RECORD_CYCLE), triggerOnly);
        EXPECT_FALSE(rig.ui.dimmed(SW_RECORD));
        EXPECT_FALSE(rig.session.readings().shown.overRange);
        EXPECT_EQ(rig.session.readings().queuedCount, 0) << "no reading of the loading meter is sampled";
        EXPECT_FALSE(rig.session.meter().loading);
        EXPECT_TRUE(rig.session.meter().readySincePowerOn);
    }
}

TEST(StatusFrame, MeterBackOnWithoutLoadingShowsReadingsOnly) {
    TestRig rig;
    rig.receive(statusFrame(onFlags()));
    rig.receive(statusFrame(0x00));
    // On directly after off, with no loading in between. The reading 1234 appears with one decimal
    // although the frame reports DC x10.
    rig.receive(statusFrame(onFlags(MODE_DC_X10)) + readingFrame(1234));
    EXPECT_TRUE(rig.session.meter().poweredOn);
    EXPECT_EQ(rig.ui.image(SW_POWER), img::kPowerOn);
    EXPECT_EQ(rig.ui.text(DISPLAY_READING), "123.4");  // the mode is not applied yet
    EXPECT_EQ(rig.ui.color(INDICATOR_DC10), kGrey);
    // A meter that is ready at the first status makes the controls operable; one that comes back
    // after an off report without loading does not.
    expectAllDimmed(rig, true);
}

TEST(StatusFrame, IndicatorsFollowModeAndHold) {
    // The before frame sets up the state and the after frame is the one under test. The numbers
    // are the colours expected of the indicators, and boxMode is the mode of the two option
    // controls.
    struct Row {
        const char* name;
        uint8_t before, after;
        int dc, dc10, ac, real, hold;
        const char* symbol;
        int boxMode;
    };
    const uint8_t dc1 = onFlags(MODE_DC_X1), dc10 = onFlags(MODE_DC_X10), ac = onFlags(MODE_AC_X1);
    // An indicator that neither frame touches keeps kGreyAtLoad, as AC does in the DC x1 hold row.
    // The polarity and magnitude options are operable in DC and mere indicators in AC, and AC x10
    // gives the same look as AC x1.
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
        EXPECT_EQ(rig.session.meter().hold, (r.after & STATUS_HOLD) != 0);
        // The mode sits in the topmost bits, so the shift alone separates it from the flags below.
        EXPECT_EQ(rig.session.meter().mode, r.after >> STATUS_MODE_SHIFT);
    }
}

TEST(StatusFrame, FlagBitsSetOverRangeAndAutomaticPowerOff) {
    struct Row {
        uint8_t extra;
        bool over, autoOff;
    };
    // The automatic power-off bit works the other way round: set means disabled, so extra flags of
    // 0 give autoOff true.
    const Row rows[] = {{0, false, true}, {STATUS_AUTO_OFF_DISABLED, false, false}, {STATUS_OVER_RANGE, true, true}};
    for (const auto& r : rows) {
        SCOPED_TRACE(int{r.extra});
        TestRig rig;
        rig.receive(statusFrame(onFlags(MODE_DC_X1, r.extra)));
        EXPECT_EQ(rig.session.readings().shown.overRange, r.over);
        EXPECT_EQ(rig.session.meter().autoOffEnabled, r.autoOff);
    }
}

TEST(StatusFrame, LimitRangesFollowTheReportedMode) {
    struct Row {
        const char* name;
        std::vector<uint8_t> flags;
        double maximum;
        int digits;
    };
    // The flags of a row are sent in order and the ranges checked after the last. AC x1 changes
    // nothing, so 300 with 2 digits stays from DC x10, while AC x10 sets 1500, and a meter going
    // off returns to 3000 with 1 digit.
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

// Starts a run with the record button on a ready meter and stores samples:
// periodic ones, or captures in a trigger-only run, whose trigger shows lit.
void recordSomeSamples(TestRig& rig, bool triggerOnly) {
    // Done before the start, since the box decides what kind of run begins.
    if (triggerOnly) rig.ui.toggleBox(CHECK_TRIG_ONLY);
    startRecording(rig, {100, 200, 300});
    if (triggerOnly) {
        // The right clicks that capture are made once the trigger shows lit; up to 20 readings are
        // allowed for that.
        for (int i = 0; i < 20 && rig.ui.image(SW_TRIGGER) != img::kTriggerLit; ++i) rig.receive(readingFrame(100));
        ASSERT_EQ(rig.ui.image(SW_TRIGGER), img::kTriggerLit);
        for (int i = 0; i < 3; ++i) rig.ui.rightClick();
    }
    ASSERT_TRUE(rig.session.recording());
    // Callers look for the sample count in the written file, so a run without samples would prove
    // little.
    ASSERT_GT(rig.session.run().sampleCount, 0);
}

// The line of a data file that states its number of samples: 3 gives "Data Counts:,3," and a line
// break.
std::string dataCounts(int samples) { return "Data Counts:," + std::to_string(samples) + ",\n"; }

TEST(StatusFrame, MeterSwitchedOffDuringARecordingWritesItsFile) {
    TestRig rig;
    rig.receive(statusFrame(onFlags()));
    recordSomeSamples(rig, false);
    // Read while the run still goes on. The file must state this same number, so the off frame may
    // neither lose a sample nor add one.
    const int samples = rig.session.run().sampleCount;
    rig.parse(statusFrame(0x00));

    ASSERT_EQ(rig.files.files.count(kFirstDataFile), 1u);
    EXPECT_NE(rig.files.files[kFirstDataFile].find(dataCounts(samples)), std::string::npos);
    EXPECT_FALSE(rig.session.recording());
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
        recordSomeSamples(rig, triggerOnly);
        ASSERT_EQ(rig.com.writes.size(), 1u);  // automatic power-off switched off
        // The start of loading leaves the run going; the next status, which ends the loading, is
        // what stops it and writes the file.
        rig.parse(statusFrame(onFlags(MODE_DC_X1, STATUS_LOADING)));
        ASSERT_TRUE(rig.session.recording());
        const int samples = rig.session.run().sampleCount;
        rig.parse(statusFrame(onFlags()));

        ASSERT_EQ(rig.files.files.count(kFirstDataFile), 1u);
        EXPECT_NE(rig.files.files[kFirstDataFile].find(dataCounts(samples)), std::string::npos);
        EXPECT_EQ(rig.com.writes.size(), 1u);  // the restarted meter is not toggled
        EXPECT_FALSE(rig.session.recording());
        EXPECT_EQ(rig.ui.text(CAPTION_RECORD_ACTION), "START");
        EXPECT_EQ(rig.ui.image(SW_RECORD), img::kRecordIdle);
        EXPECT_EQ(rig.ui.color(TITLE_RECORD), kWhite);
        EXPECT_FALSE(rig.ui.dimmed(CHECK_TRIG_ONLY));
        // The trigger-only box is operable again and keeps its setting, so the cycle field stays
        // dimmed if it is ticked.
        EXPECT_EQ(rig.ui.dimmed(NUM_RECORD_CYCLE), triggerOnly);
        EXPECT_FALSE(rig.session.triggerArmed());
        if (triggerOnly) {
            EXPECT_EQ(rig.ui.image(SW_TRIGGER), img::kTrigger);
        }

        // Ten more readings give a blink that was left running the time to change the title's
        // colour or the trigger's image.
        for (int i = 0; i < 10; ++i) rig.receive(readingFrame(100));
        // No blink left behind.
        EXPECT_EQ(rig.ui.color(TITLE_RECORD), kWhite);
        if (triggerOnly) {
            EXPECT_EQ(rig.ui.image(SW_TRIGGER), img::kTrigger);
        }
    }
}

}  // namespace
}  // namespace vx::test
