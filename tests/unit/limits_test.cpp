/*
 * Checks how the limits of a judgment are stepped, bounded and found crossed, first on a bare
 * Judgment and then through the window's fields. The bare tests give a mode with follow_mode,
 * choose signed values or magnitudes, enter limits, and read back minimum, maximum, range and the
 * crossed flag. The later ones drive a TestRig: the meter reports its mode, values are entered or
 * boxes toggled, and the session's judgment or the shown controls are compared. What happens to a
 * limit depends on whether it is entered, restored or carried over a change of mode, so the order
 * of calls in a test matters.
 */
#include <gtest/gtest.h>

#include <limits>

#include "judge/judgment.h"
#include "meter/measure_mode.h"
#include "tests/support/fakes.h"
#include "window/images.h"

namespace vx {
namespace {

using test::TestRig;

// The judgment of a meter that reported `mode`, with the limits by sign
// where the mode has a pole: the widest range a limit can take.
Judgment signedIn(uint8_t mode) {
    Judgment judgment;
    follow_mode(judgment, mode);
    // The sign option comes after follow_mode, on top of the mode's own range. A mode without a
    // pole stays as follow_mode left it. For MODE_DC_X10 this step widens the range from 300 to
    // 3000 on either side.
    if (mode_rules(mode).hasPole) judge_signed_values(judgment, mode);
    return judgment;
}

TEST(LimitRange, ByModeAndPolarity) {
    struct Case {
        uint8_t mode;
        bool byPolarity;
        // Lowest limit, highest limit and digits after the point: {-300.0, 300.0, 2} runs from
        // -300 to 300 in steps of 0.01.
        LimitRange range;
    };
    // The DC x10 mode has a tenth of the DC x1 span and one digit more. In the MODE_AC_X1 row the
    // floor is 0 even though limits by polarity are asked for.
    const Case cases[] = {
        {MODE_DC_X1, true, {-3000.0, 3000.0, 1}},  {MODE_DC_X1, false, {0.0, 3000.0, 1}},
        {MODE_DC_X10, true, {-300.0, 300.0, 2}},   {MODE_DC_X10, false, {0.0, 300.0, 2}},
        {MODE_AC_X1, true, {0.0, 1500.0, 2}},      {MODE_AC_X10, false, {0.0, 1500.0, 2}},
    };
    for (const auto& c : cases) {
        // The cast to int makes the mode print as a number; a uint8_t would be streamed as a
        // character.
        SCOPED_TRACE(::testing::Message() << "mode " << int(c.mode) << (c.byPolarity ? " signed" : " magnitude"));
        EXPECT_EQ(limit_range(c.mode, c.byPolarity), c.range);
    }
}

// Enters each row once as minimum and once as maximum, into separate judgments, so both entry
// functions must cut alike and neither result can lean on the other limit.
TEST(EnterLimit, IsCutToTheStepOfTheMode) {
    struct Case {
        uint8_t mode;
        float entered, kept;
    };
    // The cut goes toward zero: 12.37 becomes 12.3, -12.37 becomes -12.3 and -0.05 becomes 0. A
    // float just below its decimal needs a nudge first: 2.3f is about 2.29999995, and a plain cut
    // to tenths would give 2.2. The nudge differs by mode, as 1.23995 ends at 1.23 in MODE_DC_X10
    // but at 1.24 in MODE_AC_X10.
    const Case cases[] = {
        {MODE_DC_X1, 12.37f, 12.3f},     {MODE_DC_X1, -12.37f, -12.3f},     {MODE_DC_X1, 2.3f, 2.3f},
        {MODE_DC_X1, 0.05f, 0.0f},       {MODE_DC_X1, -0.05f, 0.0f},        {MODE_DC_X10, 123.456f, 123.45f},
        {MODE_DC_X10, 350, 300.0f},      {MODE_DC_X10, -301.5f, -300.0f},   {MODE_AC_X10, 1.005f, 1.0f},
        {MODE_AC_X10, 12.345f, 12.34f},  {MODE_AC_X10, 2000, 1500.0f},      {MODE_DC_X1, 3500, 3000.0f},
        // The nudge of each mode: the value lands on the step just above it, or not.
        {MODE_DC_X1, 2.29995f, 2.3f},    {MODE_DC_X10, 1.23995f, 1.23f},    {MODE_DC_X10, -163.79f, -163.79f},
        {MODE_AC_X10, 0.53f, 0.53f},     {MODE_AC_X10, 1.23995f, 1.24f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << int(c.mode) << " entered " << c.entered);
        Judgment minimum = signedIn(c.mode);
        // An entry is bounded by the mode passed in, not by judgment.range: 350 is kept as 300 in
        // MODE_DC_X10 although signedIn has widened that range to 3000.
        enter_minimum(minimum, c.entered, c.mode);
        // An exact comparison: the cut must end on the very float that the decimal literal gives.
        EXPECT_EQ(minimum.minimum, c.kept);
        Judgment maximum = signedIn(c.mode);
        enter_maximum(maximum, c.entered, c.mode);
        EXPECT_EQ(maximum.maximum, c.kept);
    }
}

// Either limit may be entered last, and that entry must judge the pair anew. Equal limits are in
// order; the minimum has to lie strictly above the maximum to cross.
TEST(EnterLimit, CrossedWhenTheMinimumLiesAboveTheMaximum) {
    struct Case {
        const char* name;
        float other;
        bool enteringMinimum;
        float entered;
        bool crossed;
    };
    const Case cases[] = {
        {"equal limits are in order", 20.0f, true, 20.0f, false},
        {"maximum below minimum", 30.0f, false, 20.0f, true},
        {"minimum above maximum", 20.0f, true, 30.0f, true},
        {"in order across zero", -5.0f, false, 5.0f, false},
        // Compared once cut to the step: 20.07 is 20.0.
        {"equal once cut", 20.0f, true, 20.07f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Judgment judgment = signedIn(MODE_DC_X1);
        // Starts from the opposite of the expected flag, so an entry that leaves the flag
        // untouched fails in every row.
        judgment.crossed = !c.crossed;
        if (c.enteringMinimum) {
            // Written to the field directly, so the entry below is the one call that can set the
            // flag.
            judgment.maximum = c.other;
            enter_minimum(judgment, c.entered, MODE_DC_X1);
        } else {
            judgment.minimum = c.other;
            enter_maximum(judgment, c.entered, MODE_DC_X1);
        }
        EXPECT_EQ(judgment.crossed, c.crossed);
    }
}

TEST(EnterLimit, NeverReStepsTheOther) {
    Judgment judgment = signedIn(MODE_DC_X1);
    // Both fields get hundredths that the tenths of MODE_DC_X1 do not have. 2.38 must survive the
    // entry of the minimum and become 2.3 only through its own entry.
    judgment.minimum = 1.27f;
    judgment.maximum = 2.38f;
    enter_minimum(judgment, 1.27f, MODE_DC_X1);
    EXPECT_EQ(judgment.minimum, 1.2f);
    EXPECT_EQ(judgment.maximum, 2.38f);
    enter_maximum(judgment, 2.38f, MODE_DC_X1);
    EXPECT_EQ(judgment.maximum, 2.3f);
    EXPECT_EQ(judgment.minimum, 1.2f);
}

// A front end that hands over no number (a damaged setting) changes nothing.
TEST(EnterLimit, WhatIsNoNumberLeavesTheLimitAsItWas) {
    for (const float noNumber : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        Judgment judgment = signedIn(MODE_DC_X1);
        enter_minimum(judgment, 12.3f, MODE_DC_X1);
        enter_maximum(judgment, 45.6f, MODE_DC_X1);
        enter_minimum(judgment, noNumber, MODE_DC_X1);
        // The minus sign tries negative infinity on the maximum, while the minimum gets the
        // positive one; a NaN stays a NaN. Bounding alone would not do, as it would turn an
        // infinity into an end of the range.
        enter_maximum(judgment, -noNumber, MODE_DC_X1);
        EXPECT_EQ(judgment.minimum, 12.3f);
        EXPECT_EQ(judgment.maximum, 45.6f);
        EXPECT_FALSE(judgment.crossed);
    }
}

TEST(JudgmentOptions, NoneTurnsSignedLimitsIntoMagnitudes) {
    Judgment judgment = signedIn(MODE_DC_X1);
    enter_minimum(judgment, -50.0f, MODE_DC_X1);
    enter_maximum(judgment, 20.0f, MODE_DC_X1);
    // The limits must be in order before the switch, so that the crossing found below comes from
    // the switch itself.
    ASSERT_FALSE(judgment.crossed);

    judge_magnitudes(judgment, MODE_DC_X1);

    EXPECT_FALSE(judgment.byPolarity);
    // -50 becomes 50 and now lies above the maximum of 20, so the switch has to work out the
    // crossed flag again.
    EXPECT_EQ(judgment.minimum, 50.0f);
    EXPECT_EQ(judgment.maximum, 20.0f);
    EXPECT_EQ(judgment.range, (LimitRange{0.0, 3000.0, 1}));
    EXPECT_TRUE(judgment.crossed);
}

TEST(JudgmentOptions, SetTheWideRangesAndKeepTheDigits) {
    Judgment judgment;
    follow_mode(judgment, MODE_DC_X10);
    judge_signed_values(judgment, MODE_DC_X10);
    EXPECT_TRUE(judgment.byPolarity);
    // The options give 3000 as bound even in MODE_DC_X10, where follow_mode alone gives 300. Just
    // the two digits come from the mode.
    EXPECT_EQ(judgment.range, (LimitRange{-3000.0, 3000.0, 2}));
    judge_magnitudes(judgment, MODE_DC_X10);
    EXPECT_FALSE(judgment.byPolarity);
    EXPECT_EQ(judgment.range, (LimitRange{0.0, 3000.0, 2}));
}

TEST(JudgmentOptions, SignedValuesReStepTheMaximumOnly) {
    Judgment judgment;
    judgment.minimum = 1.239f;
    judgment.maximum = 12.345f;
    // No follow_mode came before: the step is taken from the mode passed in. The maximum is cut to
    // hundredths while the minimum keeps its third decimal.
    judge_signed_values(judgment, MODE_DC_X10);
    EXPECT_EQ(judgment.minimum, 1.239f);
    EXPECT_EQ(judgment.maximum, 12.34f);
}

TEST(FollowMode, DcReportsSetTheRangesOfTheirMode) {
    struct Case {
        uint8_t mode;
        bool bySign;
        LimitRange range;
    };
    const Case cases[] = {
        {MODE_DC_X1, true, {-3000.0, 3000.0, 1}},
        {MODE_DC_X1, false, {0.0, 3000.0, 1}},
        {MODE_DC_X10, true, {-300.0, 300.0, 2}},
        {MODE_DC_X10, false, {0.0, 300.0, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << int(c.mode) << (c.bySign ? " signed" : " magnitude"));
        // As the window is made, the limits take signed values although magnitudes are judged.
        Judgment judgment;
        // Half the rows stay with magnitudes, yet the next line can still enter -20; the negative
        // limit lasts until the mode is followed.
        if (c.bySign) judge_signed_values(judgment, MODE_DC_X1);
        enter_minimum(judgment, -20.0f, MODE_DC_X1);
        enter_maximum(judgment, 2000.0f, MODE_DC_X1);

        follow_mode(judgment, c.mode);

        EXPECT_EQ(judgment.range, c.range);
        EXPECT_EQ(judgment.byPolarity, c.bySign);
        // Magnitudes first, then the nearest bound of the narrowed range.
        EXPECT_EQ(judgment.minimum, c.bySign ? -20.0f : 20.0f);
        // 2000 fits the 3000 of MODE_DC_X1 and stays, but is brought down to 300 in MODE_DC_X10.
        EXPECT_EQ(judgment.maximum, static_cast<float>(c.range.maximum < 2000.0 ? c.range.maximum : 2000.0));
    }
}

TEST(FollowMode, AcX10ForcesMagnitudesWithoutChangingTheValues) {
    Judgment judgment = signedIn(MODE_DC_X1);
    judgment.minimum = -100.0f;
    judgment.maximum = 50.005f;

    follow_mode(judgment, MODE_AC_X10);

    EXPECT_FALSE(judgment.byPolarity);
    EXPECT_EQ(judgment.range, (LimitRange{0.0, 1500.0, 2}));
    EXPECT_EQ(judgment.maximum, 50.0f);
    // Not made a magnitude: the narrowed range brings it to its nearest bound.
    EXPECT_EQ(judgment.minimum, 0.0f);
    // 0 to 50 is in order. Had -100 been made a magnitude, 100 would lie above 50 and the limits
    // would cross.
    EXPECT_FALSE(judgment.crossed);
}

TEST(FollowMode, AcX1KeepsRangeAndPolarityAndReStepsTheMaximumInHundredths) {
    Judgment judgment = signedIn(MODE_DC_X1);
    judgment.minimum = -1.239f;
    judgment.maximum = 12.345f;

    follow_mode(judgment, MODE_AC_X1);

    EXPECT_EQ(judgment.range, (LimitRange{-3000.0, 3000.0, 1}));
    EXPECT_TRUE(judgment.byPolarity);
    // Cut to hundredths although the range above still says one digit; a cut to tenths would have
    // given 12.3.
    EXPECT_EQ(judgment.maximum, 12.34f);
    EXPECT_EQ(judgment.minimum, -1.239f);
}

TEST(FollowMode, ALimitKeepsItsValueWhenFewerDigitsAreShown) {
    Judgment judgment;
    follow_mode(judgment, MODE_DC_X10);
    enter_minimum(judgment, 12.345f, MODE_DC_X10);
    enter_maximum(judgment, 99.999f, MODE_DC_X10);

    follow_mode(judgment, MODE_DC_X1);

    EXPECT_EQ(judgment.minimum, 12.34f);
    // A change of mode re-steps the maximum only, to the new step.
    EXPECT_EQ(judgment.maximum, 99.9f);
}

// The limit fields of the window show what the judgment holds.
struct LimitFields : ::testing::Test {
    // Googletest builds a new fixture for each TEST_F, so no limit, mode or box carries over from
    // one test to the next.
    TestRig rig;

    void expectRange(double minimum, double maximum, int digits) {
        // Both fields must carry the same range and digits, since the judgment holds one range for
        // the two limits.
        for (int control : {NUM_MIN, NUM_MAX}) {
            SCOPED_TRACE(control == NUM_MIN ? "NUM_MIN" : "NUM_MAX");
            EXPECT_EQ(rig.ui.ctrl(control).minimum, minimum);
            EXPECT_EQ(rig.ui.ctrl(control).maximum, maximum);
            EXPECT_EQ(rig.ui.ctrl(control).digits, digits);
        }
    }
    // The two boxes exclude each other: whichever way the limits are judged, one holds 1 and the
    // other 0.
    void expectOption(bool bySign) {
        EXPECT_EQ(rig.ui.ctrl(OPTION_POLARITY).boxValue, bySign ? 1 : 0);
        EXPECT_EQ(rig.ui.ctrl(OPTION_MAGNITUDE).boxValue, bySign ? 0 : 1);
    }
};

TEST(LimitEntry, ShowsCutToTheStepOfTheMode) {
    struct Case {
        uint8_t mode;
        double entered;
        const char* shown;
    };
    const Case cases[] = {{MODE_DC_X1, -12.37, "-12.3"}, {MODE_DC_X10, 123.456, "123.45"}, {MODE_AC_X10, 1.005, "1.00"}};
    for (const auto& c : cases) {
        for (int control : {NUM_MIN, NUM_MAX}) {
            SCOPED_TRACE(::testing::Message() << "mode " << int(c.mode) << " entered " << c.entered << " in "
                                              << (control == NUM_MIN ? "NUM_MIN" : "NUM_MAX"));
            TestRig rig;
            rig.meterReady(c.mode);
            // In MODE_AC_X10 the polarity box is locked and cannot be toggled, so that row is
            // entered as magnitudes.
            if (c.mode != MODE_AC_X10) rig.ui.toggleBox(OPTION_POLARITY);
            ASSERT_TRUE(rig.ui.enterValue(control, c.entered));
            EXPECT_EQ(rig.ui.shown(control), c.shown);
        }
    }
}

// Limits kept from before are given before the meter has told its mode: held
// as they were, then re-stepped by the meter's first report as a change of
// mode re-steps them (the maximum only).
TEST(RestoredLimits, AreHeldUntilTheMeterTellsItsMode) {
    struct Case {
        uint8_t mode;
        bool byPolarity;
        JudgmentSettings restored;
        float minimum, maximum;
    };
    // The second pair of numbers is what remains after the first report. With tenths, 20.75
    // becomes 20.7 but 10.25 stays; with hundredths both stay.
    const Case cases[] = {
        {MODE_DC_X10, false, {true, false, 10.25f, 20.75f}, 10.25f, 20.75f},
        {MODE_DC_X10, true, {true, true, -10.25f, 20.75f}, -10.25f, 20.75f},
        {MODE_DC_X1, false, {true, false, 10.25f, 20.75f}, 10.25f, 20.7f},
        {MODE_AC_X10, false, {true, false, 1.05f, 12.34f}, 1.05f, 12.34f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << int(c.mode) << " " << c.restored.minimum << " to "
                                          << c.restored.maximum);
        TestRig rig;
        // Given before meterReady, so there is no step to cut to yet and the values must read back
        // unchanged.
        rig.session.setJudgment(c.restored);
        EXPECT_EQ(rig.session.judgment().minimum, c.restored.minimum);
        EXPECT_EQ(rig.session.judgment().maximum, c.restored.maximum);
        EXPECT_EQ(rig.session.judgment().byPolarity, c.restored.byPolarity);
        rig.meterReady(c.mode);
        EXPECT_EQ(rig.session.judgment().minimum, c.minimum);
        EXPECT_EQ(rig.session.judgment().maximum, c.maximum);
        EXPECT_TRUE(rig.session.judgment().on);
    }
    // Once the mode is known, limits given are cut to its step as entered ones are.
    TestRig rig;
    rig.meterReady(MODE_DC_X1);
    rig.session.setJudgment({true, false, 10.25f, 20.75f});
    // With the mode known first, the minimum is cut too: 10.25 becomes 10.2, where the restored
    // one above kept 10.25.
    EXPECT_EQ(rig.session.judgment().minimum, 10.2f);
    EXPECT_EQ(rig.session.judgment().maximum, 20.7f);
}

TEST_F(LimitFields, AlarmShowsWhetherTheLimitsCross) {
    rig.meterReady();
    rig.ui.enterValue(NUM_MAX, 20.0);
    rig.ui.enterValue(NUM_MIN, 30.0);
    EXPECT_TRUE(rig.session.judgment().crossed);
    EXPECT_EQ(rig.ui.image(PICTURE_LIMITS_ALARM), img::kLimitsCrossed);
    bool blinked = false;
    // Blinking moves on with the readings received, so ten of them must bring up the in-order
    // picture at least once.
    for (int i = 0; i < 10; ++i) {
        rig.receive(test::readingFrame(0));
        blinked = blinked || rig.ui.image(PICTURE_LIMITS_ALARM) == img::kLimitsInOrder;
    }
    EXPECT_TRUE(blinked) << "crossed limits blink the alarm";

    rig.ui.enterValue(NUM_MIN, 20.0);
    // Equal limits of 20 are in order, so the picture must change with the entry itself, and then
    // hold still through ten more readings.
    EXPECT_EQ(rig.ui.image(PICTURE_LIMITS_ALARM), img::kLimitsInOrder);
    for (int i = 0; i < 10; ++i) {
        rig.receive(test::readingFrame(0));
        EXPECT_EQ(rig.ui.image(PICTURE_LIMITS_ALARM), img::kLimitsInOrder);
    }
}

TEST_F(LimitFields, OnlyTheCommitEventActs) {
    rig.meterReady();
    const Judgment before = rig.session.judgment();
    // setValue changes the field without committing it, unlike enterValue. The judgment must stay
    // equal to the copy taken before, and 12.37 must stay uncut in the field.
    rig.ui.setValue(NUM_MIN, 50.0);
    rig.ui.setValue(NUM_MAX, 12.37);
    for (int control : {NUM_MIN, NUM_MAX, OPTION_POLARITY, OPTION_MAGNITUDE})
        rig.presenter.controlEvent(control, EVENT_RIGHT_CLICK, 0, 0);
    EXPECT_EQ(rig.session.judgment(), before);
    EXPECT_EQ(rig.ui.value(NUM_MAX), 12.37f);
    expectOption(false);
}

TEST_F(LimitFields, OptionsTurnTheFieldsToSignsOrMagnitudes) {
    rig.meterReady(MODE_DC_X10);
    rig.ui.toggleBox(OPTION_POLARITY);
    expectOption(true);
    expectRange(-3000.0, 3000.0, 2);
    // Checking the checked box again leaves it checked.
    rig.ui.toggleBox(OPTION_POLARITY);
    expectOption(true);
    rig.ui.enterValue(NUM_MIN, -50.0);
    rig.ui.enterValue(NUM_MAX, 20.0);

    rig.ui.toggleBox(OPTION_MAGNITUDE);

    expectOption(false);
    expectRange(0.0, 3000.0, 2);
    EXPECT_EQ(rig.ui.value(NUM_MIN), 50.0f);
    EXPECT_EQ(rig.ui.value(NUM_MAX), 20.0f);
    EXPECT_EQ(rig.ui.image(PICTURE_LIMITS_ALARM), img::kLimitsCrossed);
}

TEST_F(LimitFields, AnAcReportChecksNoneAndLocksTheOptions) {
    rig.meterReady();
    rig.ui.toggleBox(OPTION_POLARITY);
    rig.ui.enterValue(NUM_MIN, -100.0);
    rig.ui.enterValue(NUM_MAX, 50.0);

    rig.parse(test::statusFrame(test::onFlags(MODE_AC_X10)));

    // Judging falls back to magnitudes: the polarity box is cleared and the magnitude box is the
    // checked one.
    expectOption(false);
    expectRange(0.0, 1500.0, 2);
    EXPECT_EQ(rig.ui.shown(NUM_MAX), "50.00");
    // -100 is not turned into 100; it is moved to the nearest bound of the AC range, which is 0.
    EXPECT_EQ(rig.ui.value(NUM_MIN), 0.0f);
    EXPECT_FALSE(rig.ui.toggleBox(OPTION_POLARITY));
    expectOption(false);
}

TEST_F(LimitFields, ALimitKeepsItsValueWhenFewerDigitsAreShown) {
    rig.meterReady(MODE_DC_X10);
    ASSERT_TRUE(rig.ui.enterValue(NUM_MIN, 12.345));

    rig.parse(test::statusFrame(test::onFlags(MODE_DC_X1)));

    EXPECT_EQ(rig.ui.value(NUM_MIN), 12.34f);
    // Only the text gets shorter. The field still holds 12.34, so the digit that is not shown is
    // not lost.
    EXPECT_EQ(rig.ui.shown(NUM_MIN), "12.3");
}

}  // namespace
}  // namespace vx
