#include <gtest/gtest.h>

#include <memory>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "judge/trigger.h"
#include "link/frame.h"
#include "tests/support/fakes.h"
#include "tests/unit/count_history_ui.h"
#include "window/colours.h"
#include "window/images.h"

namespace vx {
namespace {

using test::CountHistoryUi;
using test::TestRig;
using test::operator+;

enum class Verdict { OK, NG, Unchanged, Grey };

void armTrigger(TestRig& rig) {
    rig.ui.setAttribute(SW_TRIGGER, ATTR_DIMMED, 0);
    ASSERT_FALSE(rig.session.trigger.armed);
    rig.ui.commit(SW_TRIGGER);
    ASSERT_TRUE(rig.session.trigger.armed);
}

// The latest reading, taken in `mode`.
void setReading(Session& st, uint8_t mode, int32_t value, bool overRange = false, bool acX1 = false) {
    st.meter.mode = mode;
    st.readings.latest = value;
    st.readings.latestMode = mode;
    st.readings.overRange = overRange;
    st.readings.acX1Range = acX1;
}

void setJudgment(TestRig& rig, bool on, double minimum, double maximum, uint8_t withPolarity = 0) {
    rig.ui.setValue(CHECK_JUDGMENT, on ? 1 : 0);
    rig.ui.ctrl(NUM_MIN).value = static_cast<float>(minimum);
    rig.ui.ctrl(NUM_MAX).value = static_cast<float>(maximum);
    rig.session.trigger.byPolarity = withPolarity;
}

void startPeriodicRun(Session& st) {
    st.run.running = 1;
    st.run.triggerOnly = 0;
    st.run.sampleCount = 0;
    std::snprintf(st.run.fileName, sizeof st.run.fileName, "R240303-0905-07.csv");
}

// The look of an earlier capture, so that every colour the capture sets shows.
void paintEarlierCapture(TestRig& rig) {
    rig.ui.setAttribute(INDICATOR_CAPTURE_N, ATTR_TEXT_COLOR, kBlue);
    rig.ui.setAttribute(INDICATOR_CAPTURE_S, ATTR_TEXT_COLOR, kRed);
    rig.ui.setAttribute(INDICATOR_OK, ATTR_TEXT_COLOR, kBlue);
    rig.ui.setAttribute(INDICATOR_NG, ATTR_TEXT_COLOR, kRed);
}

void expectVerdict(TestRig& rig, Verdict verdict) {
    const int ok = rig.ui.color(INDICATOR_OK), ng = rig.ui.color(INDICATOR_NG);
    switch (verdict) {
    case Verdict::OK: EXPECT_EQ(ok, kBlue); EXPECT_EQ(ng, kGrey); break;
    case Verdict::NG: EXPECT_EQ(ok, kGrey); EXPECT_EQ(ng, kRed); break;
    case Verdict::Unchanged: EXPECT_EQ(ok, kBlue); EXPECT_EQ(ng, kRed); break;
    case Verdict::Grey: EXPECT_EQ(ok, kGrey); EXPECT_EQ(ng, kGrey); break;
    }
}

TEST(TriggerCapture, ShowsJudgesAndStoresTheReading) {
    struct Case {
        const char* name;
        uint8_t mode;
        int32_t value;
        bool overRange, acX1;
        uint8_t withPolarity;
        double minimum, maximum;
        const char* text;
        int north, south;
        Verdict verdict;
        int32_t stored;
    };
    const double NaN = std::nan("");
    const Case cases[] = {
        {"DC x1 inside", 0, 1500, false, false, 0, 100, 200, "150.0", kBlue, kGrey, Verdict::OK, 1001500},
        {"DC x1 S above the maximum", 0, -2500, false, false, 0, 100, 200, "250.0", kGrey, kRed, Verdict::NG, -1002500},
        {"DC x10 S by magnitude", 1, -12345, false, false, 0, 100, 200, "123.45", kGrey, kRed, Verdict::OK, -1012345},
        {"DC x10 S with polarity", 1, -12345, false, false, 1, 100, 200, "123.45", kGrey, kRed, Verdict::NG, -1012345},
        {"AC x1 range at the upper limit", 2, 20000, false, true, 0, 100, 200, "200.0", kGrey, kGrey, Verdict::OK, 1020000},
        {"AC x10 range", 3, 1234, false, false, 0, 10, 20, "12.34", kGrey, kGrey, Verdict::OK, 1001234},
        {"zero", 0, 0, false, false, 0, 100, 200, "0.0", kGrey, kGrey, Verdict::NG, -1000000},
        {"limits equal to the value, DC x1", 0, 1234, false, false, 0, 123.4, 123.4, "123.4", kBlue, kGrey, Verdict::OK, 1001234},
        {"limits equal to the value, DC x10 S", 1, -12345, false, false, 1, -123.45, -123.45, "123.45", kGrey, kRed, Verdict::OK, -1012345},
        {"crossed limits", 0, 1500, false, false, 0, 200, 100, "150.0", kBlue, kGrey, Verdict::NG, 1001500},
        {"undefined minimum", 0, 1500, false, false, 0, NaN, 200, "150.0", kBlue, kGrey, Verdict::NG, 1001500},
        {"undefined maximum", 0, 1500, false, false, 0, 100, NaN, "150.0", kBlue, kGrey, Verdict::NG, 1001500},
        {"DC over range N", 0, 32701, true, false, 0, -3000, 3000, "-----", kBlue, kGrey, Verdict::NG, 1532701},
        {"DC over range S", 1, -32768, true, false, 0, -3000, 3000, "-----", kGrey, kRed, Verdict::NG, -1532768},
        {"AC over range", 3, 500000, true, false, 0, 0, 1500, "-----", kGrey, kGrey, Verdict::NG, 2000000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestRig rig;
        armTrigger(rig);
        startPeriodicRun(rig.session);
        setReading(rig.session, c.mode, c.value, c.overRange, c.acX1);
        setJudgment(rig, true, c.minimum, c.maximum, c.withPolarity);
        paintEarlierCapture(rig);

        rig.session.captureReading();

        EXPECT_EQ(rig.ui.text(DISPLAY_CAPTURE), c.text);
        EXPECT_EQ(rig.ui.color(INDICATOR_CAPTURE_N), c.north);
        EXPECT_EQ(rig.ui.color(INDICATOR_CAPTURE_S), c.south);
        expectVerdict(rig, c.verdict);
        EXPECT_EQ(rig.session.trigger.capturedValue, c.value);
        ASSERT_EQ(rig.session.run.sampleCount, 1);
        EXPECT_EQ(rig.session.run.samples[0], c.stored);
        EXPECT_EQ(rig.ui.text(DISPLAY_DATA_COUNT), "1");
    }
}

TEST(TriggerCapture, WithoutJudgmentOnlyAnOverRangeCaptureGreysTheVerdict) {
    struct Case {
        const char* name;
        bool overRange;
        Verdict verdict;
    };
    for (const Case c : {Case{"in range", false, Verdict::Unchanged}, Case{"over range", true, Verdict::Grey}}) {
        SCOPED_TRACE(c.name);
        TestRig rig;
        armTrigger(rig);
        setReading(rig.session, 0, c.overRange ? 32701 : 1500, c.overRange);
        setJudgment(rig, false, 100, 200);
        paintEarlierCapture(rig);
        rig.session.captureReading();
        expectVerdict(rig, c.verdict);
        EXPECT_EQ(rig.session.run.sampleCount, 0) << "no run, nothing stored";
    }
}

TEST(TriggerCapture, RightClickAndTheTriggerKeyCaptureOnlyWhenArmed) {
    TestRig rig;
    startPeriodicRun(rig.session);
    setReading(rig.session, 0, 1500);
    rig.ui.rightClick();
    rig.ui.keyPress(kTriggerKeyCode);
    EXPECT_EQ(rig.ui.text(DISPLAY_CAPTURE), " ");
    EXPECT_EQ(rig.session.run.sampleCount, 0);

    armTrigger(rig);
    rig.ui.rightClick();
    EXPECT_EQ(rig.session.run.sampleCount, 1);
    EXPECT_EQ(rig.ui.text(DISPLAY_CAPTURE), "150.0");
    rig.ui.keyPress(kTriggerKeyCode);
    EXPECT_EQ(rig.session.run.sampleCount, 2);
    for (int key : {0, 0x0800, 0x0901, 0x0A00, 0x0054, 0x0109}) rig.ui.keyPress(key);
    EXPECT_EQ(rig.session.run.sampleCount, 2);
}

// The trigger samples already in the file stay counted: they take no part in its measured time.
TEST(TriggerButton, ArmingKeepsTheCountOfTheFileAndDisarmingShowsThePlainImage) {
    TestRig rig;
    startPeriodicRun(rig.session);
    rig.session.run.triggerSamples = 5;
    rig.ui.showImage(SW_TRIGGER, img::kTriggerLit);
    armTrigger(rig);
    EXPECT_EQ(rig.session.run.triggerSamples, 5);
    rig.session.captureReading();
    rig.session.captureReading();
    EXPECT_EQ(rig.session.run.triggerSamples, 7);

    rig.ui.commit(SW_TRIGGER);
    EXPECT_FALSE(rig.session.trigger.armed);
    EXPECT_EQ(rig.ui.image(SW_TRIGGER), img::kTrigger);
    EXPECT_EQ(rig.session.run.triggerSamples, 7);
    armTrigger(rig);
    EXPECT_EQ(rig.session.run.triggerSamples, 7);
}

// Ten samples at 1.0 s and three captures, the trigger disarmed and armed
// again: the captures still take no part in the measured time.
TEST(TriggerButton, ArmingAgainDuringARunKeepsTheCapturesOutOfTheMeasuredTime) {
    TestRig rig;
    rig.receive(test::statusFrame(STATUS_POWER) + test::readingFrame(100) + test::readingFrame(100));
    rig.ui.enterValue(NUM_RECORD_CYCLE, 1.0);
    ASSERT_TRUE(rig.ui.commit(SW_RECORD));
    armTrigger(rig);
    for (int tick = 0; tick < 100; ++tick) rig.session.samplingStep();
    for (int capture = 0; capture < 3; ++capture) rig.session.captureReading();
    rig.ui.commit(SW_TRIGGER);
    armTrigger(rig);
    ASSERT_TRUE(rig.ui.commit(SW_RECORD));

    const std::string csv = rig.files.files[rig.files.join(rig.files.directory, "R240303-0905-07.csv")];
    EXPECT_NE(csv.find("Data Counts:,13,\nMeasured Time:,0 [Min] 10 [Sec],\n"), std::string::npos) << csv;
}

TEST(TriggerButton, DoesNothingDuringAMeterErrorOrOnOtherEvents) {
    for (uint8_t armed : {0, 1}) {
        SCOPED_TRACE(armed ? "armed" : "disarmed");
        TestRig rig;
        rig.ui.setAttribute(SW_TRIGGER, ATTR_DIMMED, 0);
        rig.session.trigger.armed = armed;
        rig.session.run.triggerSamples = 5;
        rig.ui.showImage(SW_TRIGGER, img::kTriggerLit);
        rig.session.controlEvent(SW_TRIGGER, EVENT_RIGHT_CLICK, 0, 0);
        rig.session.meter.errorReported = 1;
        rig.ui.commit(SW_TRIGGER);
        EXPECT_EQ(rig.session.trigger.armed, armed);
        EXPECT_EQ(rig.session.run.triggerSamples, 5);
        EXPECT_EQ(rig.ui.image(SW_TRIGGER), img::kTriggerLit);
    }
}

TEST(TriggerCapture, TriggerOnlyRunsKeepTheCountAtZero) {
    TestRig rig;
    armTrigger(rig);
    startPeriodicRun(rig.session);
    rig.session.run.triggerOnly = 1;
    rig.session.run.triggerSamples = 3;
    rig.session.captureReading();
    EXPECT_EQ(rig.session.run.triggerSamples, 0);
    EXPECT_EQ(rig.session.run.sampleCount, 1);
}

TEST(TriggerCapture, TheCaptureThatMakes12000ClosesItsFile) {
    TestRig rig;
    CountHistoryUi ui;
    ui.loadWindow();
    WindowRunSettings settings{ui};
    auto session = std::make_unique<Session>(SessionServices{ui, rig.com, rig.clock, rig.files, rig.launcher, settings});
    startPeriodicRun(*session);
    session->trigger.armed = 1;
    session->run.sampleCount = kFileSamples - 1;
    session->run.triggerSamples = 4;
    setReading(*session, 0, 1500);

    session->captureReading();
    ASSERT_GE(ui.counts.size(), 2u);
    EXPECT_EQ(ui.counts[0], "12000");
    EXPECT_EQ(ui.counts.back(), "0");
    const std::string csv = rig.files.files[rig.files.join(rig.files.directory, "C240303-0905-07.csv")];
    EXPECT_NE(csv.find("Data Counts:,12000,"), std::string::npos);
    EXPECT_NE(csv.find(" 12000, N , 150.0 ,    , T ,"), std::string::npos);
    EXPECT_EQ(session->run.sampleCount, 0);
    EXPECT_EQ(session->run.triggerSamples, 0);
    EXPECT_TRUE(session->run.running);

    session->captureReading();
    EXPECT_EQ(session->run.sampleCount, 1);
    EXPECT_EQ(session->run.samples[0], 1001500);
}

TEST(TriggerCapture, AMeterErrorEndsATriggerOnlyRunAndRestoresTheArmedState) {
    for (uint8_t armedBefore : {0, 1}) {
        SCOPED_TRACE(armedBefore ? "armed before the run" : "disarmed before the run");
        TestRig rig;
        startPeriodicRun(rig.session);
        rig.session.run.triggerOnly = 1;
        rig.session.trigger.armed = 1;
        rig.session.trigger.armedBeforeRun = armedBefore;
        rig.ui.showImage(SW_TRIGGER, img::kTriggerLit);
        rig.ui.setAttribute(CHECK_TRIG_ONLY, ATTR_DIMMED, 1);
        setReading(rig.session, 1, 1234);
        rig.session.captureReading();
        ASSERT_TRUE(rig.session.run.running);

        rig.session.meter.errorReported = 1;
        setReading(rig.session, 1, -567);
        rig.session.captureReading();

        EXPECT_FALSE(rig.session.run.running);
        EXPECT_FALSE(rig.ui.dimmed(CHECK_TRIG_ONLY));
        EXPECT_EQ(rig.session.trigger.armed, armedBefore);
        EXPECT_EQ(rig.ui.image(SW_TRIGGER), armedBefore ? img::kTriggerLit : img::kTrigger);
        const std::string csv = rig.files.files[rig.files.join(rig.files.directory, "R240303-0905-07.csv")];
        EXPECT_NE(csv.find("Data Counts:,2,"), std::string::npos);
        EXPECT_NE(csv.find(" 2, S , 5.67 ,    , T ,"), std::string::npos) << csv;
    }
}

TEST(TriggerCapture, AMeterErrorEndsAPeriodicRunWithTheTriggerStillArmed) {
    TestRig rig;
    armTrigger(rig);
    startPeriodicRun(rig.session);
    rig.session.meter.errorReported = 1;
    setReading(rig.session, 0, 1500);
    rig.session.captureReading();
    EXPECT_FALSE(rig.session.run.running);
    EXPECT_TRUE(rig.session.trigger.armed);
    EXPECT_NE(rig.files.files[rig.files.join(rig.files.directory, "R240303-0905-07.csv")].find("Data Counts:,1,"),
              std::string::npos);
}

TEST(TriggerHint, WhileTheTriggerIsArmedTheTitleSaysHowToCapture) {
    using Step = std::function<void(TestRig&)>;
    const Step pressTrigger = [](TestRig& rig) { rig.ui.commit(SW_TRIGGER); };
    const Step pressRecord = [](TestRig& rig) { rig.ui.commit(SW_RECORD); };
    const struct {
        const char* name;
        Step arm, disarm;
    } cases[] = {
        {"TRIGGER pressed twice", pressTrigger, pressTrigger},
        {"a trigger-only run",
         [](TestRig& rig) {
             rig.ui.toggleBox(CHECK_TRIG_ONLY);
             rig.ui.commit(SW_RECORD);
             rig.receive(test::readingFrame(100));
         },
         pressRecord},
        {"the meter switched off", pressTrigger, [](TestRig& rig) { rig.receive(test::statusFrame(0x00)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestRig rig;
        rig.receive(test::statusFrame(test::onFlags()));
        EXPECT_EQ(rig.ui.windowTitle(), "VX-350lab");
        c.arm(rig);
        ASSERT_TRUE(rig.session.trigger.armed);
        EXPECT_EQ(rig.ui.windowTitle(), "VX-350lab — trigger armed: F9 or right click captures");
        c.disarm(rig);
        ASSERT_FALSE(rig.session.trigger.armed);
        EXPECT_EQ(rig.ui.windowTitle(), "VX-350lab");
    }
}

}  // namespace
}  // namespace vx
