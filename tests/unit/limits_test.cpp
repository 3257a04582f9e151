#include <gtest/gtest.h>

#include "judge/limits.h"
#include "tests/support/fakes.h"
#include "window/images.h"

namespace vx {
namespace {

using test::TestRig;

// A status report of the mode, as the status-frame handling makes it.
void report(TestRig& rig, uint8_t mode) {
    rig.session.meter.mode = mode;
    set_judgment_ranges(rig.session.trigger, mode, rig.ui);
}

struct LimitsTest : ::testing::Test {
    TestRig rig;

    void limits(double minimum, double maximum) {
        rig.ui.setValue(NUM_MIN, minimum);
        rig.ui.setValue(NUM_MAX, maximum);
    }
    void report(uint8_t mode) { vx::report(rig, mode); }
    void expectRange(int control, double minimum, double maximum, int digits) {
        SCOPED_TRACE(control == NUM_MIN ? "NUM_MIN" : "NUM_MAX");
        EXPECT_EQ(rig.ui.ctrl(control).minimum, minimum);
        EXPECT_EQ(rig.ui.ctrl(control).maximum, maximum);
        EXPECT_EQ(rig.ui.ctrl(control).digits, digits);
    }
    void expectAlarm(bool crossed) {
        EXPECT_EQ(rig.session.trigger.limitsCrossed, crossed ? 1 : 0);
        EXPECT_EQ(rig.ui.image(PICTURE_LIMITS_ALARM), crossed ? img::kLimitsCrossed : img::kLimitsInOrder);
    }
};

TEST(Limits, EnteredLimitIsCutToTheStepOfTheMode) {
    struct Case {
        uint8_t mode;
        double entered;
        float kept;
        const char* shown;
    };
    const Case cases[] = {
        {0, 12.37, 12.3f, "12.3"},     {0, -12.37, -12.3f, "-12.3"},   {0, 2.3, 2.3f, "2.3"},
        {0, 0.05, 0.0f, "0.0"},        {0, -0.05, 0.0f, "0.0"},        {1, 123.456, 123.45f, "123.45"},
        {1, 350, 300.0f, "300.00"},    {1, -301.5, -300.0f, "-300.00"}, {3, 1.005, 1.0f, "1.00"},
        {3, 12.345, 12.34f, "12.34"},
        // The nudge of each mode: the value lands on the step just above it, or not.
        {0, 2.29995, 2.3f, "2.3"},     {1, 1.23995, 1.23f, "1.23"},    {1, -163.79, -163.79f, "-163.79"},
        {3, 0.53, 0.53f, "0.53"},      {3, 1.23995, 1.24f, "1.24"},
    };
    for (const auto& c : cases) {
        for (int control : {NUM_MIN, NUM_MAX}) {
            SCOPED_TRACE(::testing::Message() << "mode " << int(c.mode) << " entered " << c.entered << " in "
                                              << (control == NUM_MIN ? "NUM_MIN" : "NUM_MAX"));
            TestRig rig;
            report(rig, c.mode);
            // The polarity option widens a DC field to +-3000, so the step must clamp.
            if (c.mode != 3) rig.ui.toggleBox(OPTION_POLARITY);
            ASSERT_TRUE(rig.ui.enterValue(control, c.entered));
            EXPECT_EQ(rig.ui.value(control), c.kept);
            EXPECT_EQ(rig.ui.shown(control), c.shown);
        }
    }
}

TEST_F(LimitsTest, AlarmFollowsTheOrderOfTheLimits) {
    struct Case {
        const char* name;
        double minimum, maximum;
        int changed;
        bool crossed;
    };
    const Case cases[] = {
        {"equal limits are in order", 20.0, 20.0, NUM_MIN, false},
        {"maximum below minimum", 30.0, 20.0, NUM_MAX, true},
        {"minimum above maximum", 30.0, 20.0, NUM_MIN, true},
        {"in order", -5.0, 5.0, NUM_MAX, false},
    };
    rig.ui.toggleBox(OPTION_POLARITY);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        limits(c.minimum, c.maximum);
        rig.ui.commit(c.changed);
        expectAlarm(c.crossed);
    }
}

TEST_F(LimitsTest, ChangingOneLimitNeverReStepsTheOther) {
    limits(1.27, 2.38);
    rig.ui.commit(NUM_MIN);
    EXPECT_EQ(rig.ui.value(NUM_MIN), 1.2f);
    EXPECT_EQ(rig.ui.value(NUM_MAX), 2.38f);
    rig.ui.commit(NUM_MAX);
    EXPECT_EQ(rig.ui.value(NUM_MAX), 2.3f);
    EXPECT_EQ(rig.ui.value(NUM_MIN), 1.2f);
}

TEST_F(LimitsTest, OnlyTheCommitEventActs) {
    limits(50.0, 12.37);
    for (int control : {NUM_MIN, NUM_MAX, OPTION_POLARITY, OPTION_MAGNITUDE})
        rig.session.controlEvent(control, EVENT_RIGHT_CLICK, 0, 0);
    EXPECT_EQ(rig.ui.value(NUM_MAX), 12.37f);
    EXPECT_EQ(rig.session.trigger.limitsCrossed, 0);
    EXPECT_EQ(rig.ui.ctrl(OPTION_POLARITY).boxValue, 0);
}

TEST_F(LimitsTest, NoneTurnsSignedLimitsIntoMagnitudes) {
    rig.ui.toggleBox(OPTION_POLARITY);
    EXPECT_EQ(rig.session.trigger.byPolarity, 1);
    EXPECT_EQ(rig.ui.ctrl(OPTION_POLARITY).boxValue, 1);
    EXPECT_EQ(rig.ui.ctrl(OPTION_MAGNITUDE).boxValue, 0);
    limits(-50.0, 20.0);

    rig.ui.toggleBox(OPTION_MAGNITUDE);

    EXPECT_EQ(rig.session.trigger.byPolarity, 0);
    EXPECT_EQ(rig.ui.ctrl(OPTION_POLARITY).boxValue, 0);
    EXPECT_EQ(rig.ui.ctrl(OPTION_MAGNITUDE).boxValue, 1);
    EXPECT_EQ(rig.ui.value(NUM_MIN), 50.0f);
    EXPECT_EQ(rig.ui.value(NUM_MAX), 20.0f);
    expectRange(NUM_MIN, 0.0, 3000.0, 1);
    expectRange(NUM_MAX, 0.0, 3000.0, 1);
    expectAlarm(true);
}

TEST_F(LimitsTest, OptionsSetTheWideRangesAndKeepTheDigits) {
    report(1);
    rig.ui.toggleBox(OPTION_POLARITY);
    expectRange(NUM_MIN, -3000.0, 3000.0, 2);
    expectRange(NUM_MAX, -3000.0, 3000.0, 2);
    // Checking the checked box again leaves it checked.
    rig.ui.toggleBox(OPTION_POLARITY);
    EXPECT_EQ(rig.ui.ctrl(OPTION_POLARITY).boxValue, 1);
    EXPECT_EQ(rig.ui.ctrl(OPTION_MAGNITUDE).boxValue, 0);
    rig.ui.toggleBox(OPTION_MAGNITUDE);
    expectRange(NUM_MIN, 0.0, 3000.0, 2);
    expectRange(NUM_MAX, 0.0, 3000.0, 2);
}

TEST(Limits, DcReportsSetTheRangesOfTheirMode) {
    struct Case {
        uint8_t mode;
        bool bySign;
        double minimum, maximum;
        int digits;
    };
    const Case cases[] = {
        {0, true, -3000.0, 3000.0, 1},
        {0, false, 0.0, 3000.0, 1},
        {1, true, -300.0, 300.0, 2},
        {1, false, 0.0, 300.0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << int(c.mode) << (c.bySign ? " signed" : " magnitude"));
        TestRig rig;
        // As loaded, the fields take signed values although magnitudes are judged.
        if (c.bySign) rig.ui.toggleBox(OPTION_POLARITY);
        rig.ui.setValue(NUM_MIN, -20.0);
        rig.ui.setValue(NUM_MAX, 2000.0);
        vx::report(rig, c.mode);
        for (int control : {NUM_MIN, NUM_MAX}) {
            EXPECT_EQ(rig.ui.ctrl(control).minimum, c.minimum);
            EXPECT_EQ(rig.ui.ctrl(control).maximum, c.maximum);
            EXPECT_EQ(rig.ui.ctrl(control).digits, c.digits);
        }
        // Magnitudes first, then the nearest bound of the narrowed range.
        EXPECT_EQ(rig.ui.value(NUM_MIN), c.bySign ? -20.0f : 20.0f);
        EXPECT_EQ(rig.ui.value(NUM_MAX), static_cast<float>(c.maximum < 2000.0 ? c.maximum : 2000.0));
    }
}

TEST_F(LimitsTest, AcReportForcesMagnitudesWithoutChangingTheValues) {
    rig.ui.toggleBox(OPTION_POLARITY);
    limits(-100.0, 50.005);

    report(3);

    EXPECT_EQ(rig.session.trigger.byPolarity, 0);
    EXPECT_EQ(rig.ui.ctrl(OPTION_POLARITY).boxValue, 0);
    EXPECT_EQ(rig.ui.ctrl(OPTION_MAGNITUDE).boxValue, 1);
    expectRange(NUM_MIN, 0.0, 1500.0, 2);
    expectRange(NUM_MAX, 0.0, 1500.0, 2);
    EXPECT_EQ(rig.ui.value(NUM_MAX), 50.0f);
    EXPECT_EQ(rig.ui.shown(NUM_MAX), "50.00");
    // Not made a magnitude: the narrowed range brings it to its nearest bound.
    EXPECT_EQ(rig.ui.value(NUM_MIN), 0.0f);
    expectAlarm(false);
}

TEST_F(LimitsTest, ModeBitsTwoOnlyReStepTheMaximumInHundredths) {
    report(0);
    rig.ui.toggleBox(OPTION_POLARITY);
    limits(-1.239, 12.345);

    report(2);

    expectRange(NUM_MIN, -3000.0, 3000.0, 1);
    expectRange(NUM_MAX, -3000.0, 3000.0, 1);
    EXPECT_EQ(rig.session.trigger.byPolarity, 1);
    EXPECT_EQ(rig.ui.ctrl(OPTION_POLARITY).boxValue, 1);
    EXPECT_EQ(rig.ui.value(NUM_MAX), 12.34f);
    EXPECT_EQ(rig.ui.value(NUM_MIN), -1.239f);
}

TEST_F(LimitsTest, LimitKeepsItsValueWhenFewerDigitsAreShown) {
    report(1);
    ASSERT_TRUE(rig.ui.enterValue(NUM_MIN, 12.345));
    ASSERT_TRUE(rig.ui.enterValue(NUM_MAX, 99.999));

    report(0);

    EXPECT_EQ(rig.ui.value(NUM_MIN), 12.34f);
    EXPECT_EQ(rig.ui.shown(NUM_MIN), "12.3");
    // A change of mode re-steps the maximum only, to the new step.
    EXPECT_EQ(rig.ui.value(NUM_MAX), 99.9f);
}

}  // namespace
}  // namespace vx
