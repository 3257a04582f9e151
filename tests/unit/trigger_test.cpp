/*
 * Tests the way from arming the trigger to a captured reading: a right click or the trigger key
 * takes the latest reading, which is judged against the limits, shown in the window and, during a
 * run, stored for the run's file. The verdict rule is tested alone first, through judge_value().
 * The other tests drive a TestRig with meter frames and window actions, then compare window,
 * session, event log and files. A status frame comes before the readings, as it reports the mode
 * that sets their scale.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "judge/judgment.h"
#include "link/frame.h"
#include "tests/support/fakes.h"
#include "tests/unit/meter_rig.h"
#include "window/colours.h"
#include "window/images.h"

namespace vx::test {
namespace {

using Bytes = std::vector<uint8_t>;

// Looks the file up under the rig's directory, so that tests can give the bare name.
std::string fileText(TestRig& rig, const std::string& name) {
    return rig.files.files[rig.files.join(rig.files.directory, name)];
}

// The button is a toggle, so pressing it with the trigger already armed would disarm it; the first
// check guards against that. A failed ASSERT leaves this helper only, not the test that called it.
void armTrigger(TestRig& rig) {
    ASSERT_FALSE(rig.session.triggerArmed());
    ASSERT_TRUE(rig.ui.commit(SW_TRIGGER));
    ASSERT_TRUE(rig.session.triggerArmed());
}

// Ticks with readings arriving, so that the link stays alive, until the
// trigger button shows its lit image.
void tickUntilTriggerLit(TestRig& rig, int16_t reading) {
    // The limit of 20 makes a blink that never comes fail the check below instead of hanging the
    // test.
    for (int i = 0; i < 20 && rig.ui.image(SW_TRIGGER) != img::kTriggerLit; ++i) rig.receive(readingFrame(reading));
    ASSERT_EQ(rig.ui.image(SW_TRIGGER), img::kTriggerLit);
}

TEST(JudgeValue, OkWithinTheLimitsInSinglePrecision) {
    struct Case {
        const char* name;
        // The mode sets the scale: tenths for DC x1, hundredths for DC x10 and both AC ranges. So
        // 1500 in DC x1 is 150.0 mT and 20000 in AC x1 is 200.00 mT. Negative counts are the S
        // pole.
        int32_t counts;
        bool overRange;
        uint8_t mode;
        // Without byPolarity the magnitude is compared, so -123.45 passes limits of 100 to 200.
        // With it the sign counts, and the same reading needs limits such as -200 to -100.
        bool on, byPolarity;
        // 123.4f is not the same number as the double 123.4. The value has to be worked out in
        // single precision too, or it would miss limits equal to it.
        float minimum, maximum;
        Verdict verdict;
    };
    // Comparisons of order with NaN are false, so a check that asks whether the value is inside
    // the limits ends in Ng. One that asked whether it is outside would let an undefined limit
    // pass as Ok.
    const float NaN = std::nanf("");
    const Case cases[] = {
        {"judgment off", 1500, false, MODE_DC_X1, false, false, 100, 200, Verdict::None},
        {"judgment off, over range", 32701, true, MODE_DC_X1, false, false, 100, 200, Verdict::None},
        {"DC x1 inside", 1500, false, MODE_DC_X1, true, false, 100, 200, Verdict::Ok},
        {"DC x1 at the minimum", 1000, false, MODE_DC_X1, true, false, 100, 200, Verdict::Ok},
        {"DC x1 at the maximum", 2000, false, MODE_DC_X1, true, false, 100, 200, Verdict::Ok},
        {"DC x1 a step below", 999, false, MODE_DC_X1, true, false, 100, 200, Verdict::Ng},
        {"DC x1 a step above", 2001, false, MODE_DC_X1, true, false, 100, 200, Verdict::Ng},
        {"DC x1 S above the maximum", -2500, false, MODE_DC_X1, true, false, 100, 200, Verdict::Ng},
        {"DC x10 S by magnitude", -12345, false, MODE_DC_X10, true, false, 100, 200, Verdict::Ok},
        {"DC x10 S with polarity", -12345, false, MODE_DC_X10, true, true, 100, 200, Verdict::Ng},
        {"DC x10 S within signed limits", -12345, false, MODE_DC_X10, true, true, -200, -100, Verdict::Ok},
        {"AC x1 counts in hundredths", 20000, false, MODE_AC_X1, true, false, 100, 200, Verdict::Ok},
        {"AC x10", 1234, false, MODE_AC_X10, true, false, 10, 20, Verdict::Ok},
        {"zero", 0, false, MODE_DC_X1, true, false, 100, 200, Verdict::Ng},
        {"zero at a minimum of zero", 0, false, MODE_DC_X1, true, false, 0, 200, Verdict::Ok},
        {"limits equal to the value, DC x1", 1234, false, MODE_DC_X1, true, false, 123.4f, 123.4f, Verdict::Ok},
        {"limits equal to the value, DC x10 S", -12345, false, MODE_DC_X10, true, true, -123.45f, -123.45f,
         Verdict::Ok},
        {"crossed limits", 1500, false, MODE_DC_X1, true, false, 200, 100, Verdict::Ng},
        {"undefined minimum", 1500, false, MODE_DC_X1, true, false, NaN, 200, Verdict::Ng},
        {"undefined maximum", 1500, false, MODE_DC_X1, true, false, 100, NaN, Verdict::Ng},
        {"over range within the widest limits", 32701, true, MODE_DC_X1, true, true, -3000, 3000, Verdict::Ng},
        {"AC over range", 15001, true, MODE_AC_X10, true, false, 0, 1500, Verdict::Ng},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Judgment judgment;
        judgment.on = c.on;
        judgment.byPolarity = c.byPolarity;
        judgment.minimum = c.minimum;
        judgment.maximum = c.maximum;
        // Over range outranks the limits: 15001 in AC x10 would be 150.01, inside 0 to 1500, so it
        // is the flag that makes it Ng. With judgment off the verdict is None even then.
        EXPECT_EQ(judge_value(c.counts, c.overRange, c.mode, judgment), c.verdict);
    }
}

// What a capture shows, how the window shows its verdict and what a running
// recording stores. Each case follows an earlier capture of either look, so
// that every colour the capture leaves is one it had to set.
TEST(TriggerCapture, ShowsJudgesAndStoresTheReading) {
    // Unchanged is for an in-range capture with judgment off, which leaves the earlier verdict
    // standing. Grey is for over range with judgment off, which clears both indicators.
    enum class Look { OK, NG, Unchanged, Grey };
    struct Earlier {
        const char* name;
        int16_t reading;  // DC x1, judged against 100 to 200 mT
        int north, south, ok, ng;
    };
    // The two starting looks are opposite in all four indicators, so one that the capture failed
    // to set is wrong in one of the two passes.
    const Earlier earlier[] = {{"after N OK", 1500, kBlue, kGrey, kBlue, kGrey},
                               {"after S NG", -2500, kGrey, kRed, kGrey, kRed}};
    struct Case {
        const char* name;
        uint8_t mode;  // reported before the reading
        Bytes frame;
        JudgmentSettings judgment;
        // The text has no sign. The pole shows in the N and S indicators, and AC or a DC zero
        // lights neither.
        const char* text;
        int north, south;
        Look verdict;
        // A capture is stored as 1,000,000 plus its counts, negated for S: -2500 becomes
        // -1,002,500. Over range is 1,500,000 with the same sign rule. AC is kept in hundredths,
        // so the AC x1 frame of 2000, shown as 200.0, becomes 20,000 and is stored as 1,020,000.
        int32_t stored;
    };
    const Case cases[] = {
        {"DC x1 inside", MODE_DC_X1, readingFrame(1500), {true, false, 100, 200}, "150.0", kBlue, kGrey, Look::OK,
         1001500},
        {"DC x1 S above the maximum", MODE_DC_X1, readingFrame(-2500), {true, false, 100, 200}, "250.0", kGrey, kRed,
         Look::NG, -1002500},
        {"DC x10 S by magnitude", MODE_DC_X10, readingFrame(-12345), {true, false, 100, 200}, "123.45", kGrey, kRed,
         Look::OK, -1012345},
        {"DC x10 S with polarity", MODE_DC_X10, readingFrame(-12345), {true, true, 100, 200}, "123.45", kGrey, kRed,
         Look::NG, -1012345},
        {"AC x1 range at the upper limit", MODE_AC_X1, readingFrame(2000, true), {true, false, 100, 200}, "200.0",
         kGrey, kGrey, Look::OK, 1020000},
        {"AC x10 range", MODE_AC_X10, readingFrame(1234), {true, false, 10, 20}, "12.34", kGrey, kGrey, Look::OK,
         1001234},
        // A captured zero takes the capture mark below zero.
        {"zero", MODE_DC_X1, readingFrame(0), {true, false, 100, 200}, "0.0", kGrey, kGrey, Look::NG, -1000000},
        {"limits equal to the value, DC x1", MODE_DC_X1, readingFrame(1234), {true, false, 123.4f, 123.4f}, "123.4",
         kBlue, kGrey, Look::OK, 1001234},
        {"limits equal to the value, DC x10 S", MODE_DC_X10, readingFrame(-12345), {true, true, -123.45f, -123.45f},
         "123.45", kGrey, kRed, Look::OK, -1012345},
        {"crossed limits", MODE_DC_X1, readingFrame(1500), {true, false, 200, 100}, "150.0", kBlue, kGrey, Look::NG,
         1001500},
        {"DC over range N", MODE_DC_X1, readingFrame(32701), {true, true, -3000, 3000}, "-----", kBlue, kGrey,
         Look::NG, 1500000},
        {"DC over range S", MODE_DC_X10, readingFrame(-32768), {true, true, -3000, 3000}, "-----", kGrey, kRed,
         Look::NG, -1500000},
        {"AC over range", MODE_AC_X10, readingFrame(15001), {true, false, 0, 1500}, "-----", kGrey, kGrey, Look::NG,
         1500000},
        {"in range without judgment", MODE_DC_X1, readingFrame(1500), {false, false, 100, 200}, "150.0", kBlue,
         kGrey, Look::Unchanged, 1001500},
        {"over range without judgment", MODE_DC_X1, readingFrame(32701), {false, false, 100, 200}, "-----", kBlue,
         kGrey, Look::Grey, 1500000},
    };
    for (const auto& e : earlier) {
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.name << ", " << e.name);
            TestRig rig;
            rig.parse(statusFrame(onFlags(MODE_DC_X1)) + readingFrame(e.reading));
            rig.session.setJudgment({true, false, 100, 200});
            armTrigger(rig);
            // This capture comes before the run starts, so it colours the window without being
            // stored; the count checked below is therefore 1.
            rig.ui.rightClick();
            ASSERT_EQ(rig.ui.color(INDICATOR_OK), e.ok);

            // The mode has to be reported before the reading it scales. The trigger is still armed
            // from the earlier capture, so the right click below needs no new press.
            rig.parse(statusFrame(onFlags(c.mode)));
            rig.session.setJudgment(c.judgment);
            ASSERT_EQ(rig.session.startRun(RunSettings{1.0f, false}), RunStart::Started);
            rig.parse(c.frame);
            rig.ui.rightClick();

            EXPECT_EQ(rig.ui.text(DISPLAY_CAPTURE), c.text);
            EXPECT_EQ(rig.ui.color(INDICATOR_CAPTURE_N), c.north);
            EXPECT_EQ(rig.ui.color(INDICATOR_CAPTURE_S), c.south);
            const int ok = rig.ui.color(INDICATOR_OK), ng = rig.ui.color(INDICATOR_NG);
            switch (c.verdict) {
            case Look::OK: EXPECT_EQ(ok, kBlue); EXPECT_EQ(ng, kGrey); break;
            case Look::NG: EXPECT_EQ(ok, kGrey); EXPECT_EQ(ng, kRed); break;
            // Checked after both earlier looks, this shows that the indicators were left alone and
            // not set to a fixed look.
            case Look::Unchanged: EXPECT_EQ(ok, e.ok); EXPECT_EQ(ng, e.ng); break;
            case Look::Grey: EXPECT_EQ(ok, kGrey); EXPECT_EQ(ng, kGrey); break;
            }
            ASSERT_EQ(rig.session.run().sampleCount, 1);
            EXPECT_EQ(rig.session.run().samples[0], c.stored);
            EXPECT_EQ(rig.ui.text(DISPLAY_DATA_COUNT), "1");
        }
    }
}

TEST(TriggerCapture, TakesTheReadingOnlyWhileArmedAndStoresItOnlyInARun) {
    EventLog log;
    TestRig rig(&log);
    rig.meterReady();
    rig.parse(readingFrame(1500));
    // A reading is at hand, so it is the disarmed trigger that makes capture() return false and
    // log nothing.
    EXPECT_FALSE(rig.session.capture());
    EXPECT_TRUE(log.captures.empty());

    rig.session.toggleTrigger();
    EXPECT_TRUE(rig.session.capture());
    ASSERT_EQ(log.captures.size(), 1u);
    EXPECT_EQ(log.captures[0].reading.counts, 1500);
    EXPECT_EQ(log.captures[0].pole, Pole::N);
    EXPECT_TRUE(log.samples.empty()) << "no run, nothing stored";
}

TEST(TriggerCapture, RightClickAndTheTriggerKeyCaptureOnlyWhenArmed) {
    TestRig rig;
    rig.meterReady();
    rig.parse(readingFrame(1500));
    // With a run on, a capture let through while disarmed would show in the sample count as well
    // as on the display.
    ASSERT_EQ(rig.session.startRun(RunSettings{1.0f, false}), RunStart::Started);
    rig.ui.rightClick();
    rig.ui.keyPress(kTriggerKeyCode);
    EXPECT_EQ(rig.ui.text(DISPLAY_CAPTURE), " ");
    EXPECT_EQ(rig.session.run().sampleCount, 0);

    armTrigger(rig);
    rig.ui.rightClick();
    EXPECT_EQ(rig.session.run().sampleCount, 1);
    EXPECT_EQ(rig.ui.text(DISPLAY_CAPTURE), "150.0");
    rig.ui.keyPress(kTriggerKeyCode);
    EXPECT_EQ(rig.session.run().sampleCount, 2);
    // The trigger is armed and a run is on, so the key code alone decides that nothing is
    // captured.
    for (int key : {0, 0x0800, 0x0901, 0x0A00, 0x0054, 0x0109}) rig.ui.keyPress(key);
    EXPECT_EQ(rig.session.run().sampleCount, 2);
}

TEST(TriggerButton, DisarmingShowsThePlainImageWhateverTheBlink) {
    TestRig rig;
    rig.meterReady();
    armTrigger(rig);
    // Disarming in the lit phase is the telling case: the image has to be put back at once, and
    // the ticks that follow would reveal a blink still running.
    tickUntilTriggerLit(rig, 100);

    rig.ui.commit(SW_TRIGGER);
    EXPECT_FALSE(rig.session.triggerArmed());
    EXPECT_EQ(rig.ui.image(SW_TRIGGER), img::kTrigger);
    for (int i = 0; i < 10; ++i) rig.receive(readingFrame(100));
    EXPECT_EQ(rig.ui.image(SW_TRIGGER), img::kTrigger) << "no blink left behind";
}

// Ten samples at 1.0 s and three captures, the trigger disarmed and armed
// again: the captures take no part in the measured time.
TEST(TriggerButton, ArmingAgainDuringARunKeepsTheCapturesOutOfTheMeasuredTime) {
    TestRig rig;
    rig.receive(statusFrame(STATUS_POWER) + readingFrame(100) + readingFrame(100));
    // The cycle is entered before the record button is pressed, as the run starts with the value
    // it finds.
    rig.ui.enterValue(NUM_RECORD_CYCLE, 1.0);
    ASSERT_TRUE(rig.ui.commit(SW_RECORD));
    armTrigger(rig);
    for (int i = 0; i < 200 && rig.session.run().sampleCount < 10; ++i) rig.receive(readingFrame(100));
    ASSERT_EQ(rig.session.run().sampleCount, 10);
    // Captures add to the count but not to the time: 10 + 3 = 13 samples, while the measured time
    // stays 10 * 1.0 s = 10 s.
    for (int capture = 0; capture < 3; ++capture) rig.ui.rightClick();
    rig.ui.commit(SW_TRIGGER);
    armTrigger(rig);
    // The second press ends the run, which writes the file read below.
    ASSERT_TRUE(rig.ui.commit(SW_RECORD));

    const std::string csv = fileText(rig, "R240303-0905-07.csv");
    EXPECT_NE(csv.find("Data Counts:,13,\nMeasured Time:,0 [Min] 10 [Sec],\n"), std::string::npos) << csv;
}

TEST(TriggerButton, DoesNothingDuringAMeterErrorOrOnOtherEvents) {
    for (bool armed : {false, true}) {
        SCOPED_TRACE(armed ? "armed" : "disarmed");
        TestRig rig;
        rig.meterReady();
        if (armed) armTrigger(rig);
        // The button acts on a commit; a right click on it is a different event and leaves the
        // trigger as it was.
        rig.presenter.controlEvent(SW_TRIGGER, EVENT_RIGHT_CLICK, 0, 0);
        EXPECT_EQ(rig.session.triggerArmed(), armed);

        rig.parse(statusFrame(onFlags(), 7));
        ASSERT_TRUE(rig.session.meter().errorReported);
        rig.ui.commit(SW_TRIGGER);
        rig.session.toggleTrigger();
        EXPECT_EQ(rig.session.triggerArmed(), armed);
        EXPECT_EQ(rig.ui.windowTitle(), armed ? kArmedWindowTitle : kWindowTitle);

        // A status frame without an error clears the reported one. The armed state outlasted the
        // error, so this press flips it from where it stood.
        rig.parse(statusFrame(onFlags()));
        rig.ui.commit(SW_TRIGGER);
        EXPECT_EQ(rig.session.triggerArmed(), !armed) << "the error over, the button acts again";
    }
}

TEST(TriggerCapture, TheCaptureThatMakes12000ClosesItsFile) {
    // Adds the names of the files opened to what EventLog records. It is declared before the rig
    // that is given its address, so it outlives the rig.
    struct FileLog : EventLog {
        std::vector<std::string> started;
        void fileStarted(const ResultRecord& file) override { started.push_back(file.dataFile); }
    } log;
    TestRig rig(&log);
    rig.meterReady();
    rig.parse(readingFrame(1500));
    rig.session.toggleTrigger();
    ASSERT_EQ(rig.session.startRun(RunSettings{1.0f, false}), RunStart::Started);
    // Fills the file to one short of its limit, 11,999 samples, so that the single right click
    // below is what closes it.
    for (int i = 0; i < kFileSamples - 1; ++i) ASSERT_TRUE(rig.session.capture());
    ASSERT_EQ(rig.session.run().sampleCount, kFileSamples - 1);
    ASSERT_TRUE(log.written.empty());

    rig.ui.rightClick();
    // A full file is written under a name with C, where the runs ended in the other tests leave
    // one with R. The run itself goes on: a second file has started and the count is back at 0.
    ASSERT_EQ(log.written, std::vector<std::string>{"C240303-0905-07.csv"});
    EXPECT_EQ(log.samples.back().index, kFileSamples);
    const std::string csv = fileText(rig, "C240303-0905-07.csv");
    EXPECT_NE(csv.find("Data Counts:,12000,"), std::string::npos);
    EXPECT_NE(csv.find(" 12000, N , 150.0 ,    , T ,"), std::string::npos);
    EXPECT_EQ(rig.session.run().sampleCount, 0);
    EXPECT_TRUE(rig.session.recording());
    EXPECT_EQ(log.started.size(), 2u);
    EXPECT_EQ(rig.ui.text(DISPLAY_DATA_COUNT), "0");

    // The trigger and the last reading carry over to the new file, so this capture becomes its
    // first sample.
    rig.session.capture();
    EXPECT_EQ(rig.session.run().sampleCount, 1);
    EXPECT_EQ(rig.session.run().samples[0], 1001500);
}

TEST(TriggerCapture, AMeterErrorEndsATriggerOnlyRunAndRestoresTheArmedState) {
    for (bool armedBefore : {false, true}) {
        SCOPED_TRACE(armedBefore ? "armed before the run" : "disarmed before the run");
        TestRig rig;
        rig.parse(statusFrame(onFlags(MODE_DC_X10)) + readingFrame(1234));
        if (armedBefore) armTrigger(rig);
        // With this box set, starting the run arms the trigger itself, and the box stays dimmed
        // until the run ends.
        rig.ui.toggleBox(CHECK_TRIG_ONLY);
        ASSERT_TRUE(rig.ui.commit(SW_RECORD));
        ASSERT_TRUE(rig.session.triggerArmed());
        ASSERT_TRUE(rig.ui.dimmed(CHECK_TRIG_ONLY));
        tickUntilTriggerLit(rig, 1234);
        rig.ui.rightClick();
        ASSERT_TRUE(rig.session.recording());

        // The error does not close the run on the spot. The capture of -5.67 after it is still
        // stored as sample 2, and the run has ended once that right click returns.
        rig.parse(statusFrame(onFlags(MODE_DC_X10), 7));
        rig.parse(readingFrame(-567));
        rig.ui.rightClick();

        EXPECT_FALSE(rig.session.recording());
        EXPECT_FALSE(rig.ui.dimmed(CHECK_TRIG_ONLY));
        // The run gives back the state it found: a trigger it armed itself is disarmed, one armed
        // beforehand stays armed.
        EXPECT_EQ(rig.session.triggerArmed(), armedBefore);
        EXPECT_EQ(rig.ui.image(SW_TRIGGER), armedBefore ? img::kTriggerLit : img::kTrigger);
        const std::string csv = fileText(rig, "R240303-0905-07.csv");
        EXPECT_NE(csv.find("Data Counts:,2,"), std::string::npos);
        EXPECT_NE(csv.find(" 2, S , 5.67 ,    , T ,"), std::string::npos) << csv;
    }
}

TEST(TriggerCapture, AMeterErrorEndsAPeriodicRunWithTheTriggerStillArmed) {
    EventLog log;
    TestRig rig(&log);
    rig.meterReady();
    rig.session.toggleTrigger();
    ASSERT_EQ(rig.session.startRun(RunSettings{1.0f, false}), RunStart::Started);
    // As in a trigger-only run, the capture after the error is still accepted and stored, which
    // gives the file its count of 1; the run is over when capture() returns.
    rig.parse(statusFrame(onFlags(), 7) + readingFrame(1500));
    EXPECT_TRUE(rig.session.capture());
    EXPECT_FALSE(rig.session.recording());
    // This run did not arm the trigger, so its end leaves it armed.
    EXPECT_TRUE(rig.session.triggerArmed());
    EXPECT_EQ(log.runEnds, std::vector<RunEnd>{RunEnd::MeterError});
    EXPECT_NE(fileText(rig, "R240303-0905-07.csv").find("Data Counts:,1,"), std::string::npos);
}

TEST(TriggerHint, WhileTheTriggerIsArmedTheTitleSaysHowToCapture) {
    using Step = std::function<void(TestRig&)>;
    const Step pressTrigger = [](TestRig& rig) { rig.ui.commit(SW_TRIGGER); };
    const Step pressRecord = [](TestRig& rig) { rig.ui.commit(SW_RECORD); };
    const struct {
        const char* name;
        // The cases arm and disarm by different routes, because the title has to follow the
        // trigger's state and not one particular button.
        Step arm, disarm;
    } cases[] = {
        {"TRIGGER pressed twice", pressTrigger, pressTrigger},
        {"a trigger-only run",
         [](TestRig& rig) {
             // The trigger button is not pressed here. The run arms the trigger, and ending it
             // with the record button disarms it again, as it was disarmed before.
             rig.ui.toggleBox(CHECK_TRIG_ONLY);
             rig.ui.commit(SW_RECORD);
             rig.receive(readingFrame(100));
         },
         pressRecord},
        {"the meter switched off", pressTrigger, [](TestRig& rig) { rig.receive(statusFrame(0x00)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestRig rig;
        rig.receive(statusFrame(onFlags()));
        EXPECT_EQ(rig.ui.windowTitle(), kWindowTitle);
        c.arm(rig);
        ASSERT_TRUE(rig.session.triggerArmed());
        // Written out in full and not through the constant, so a change of wording has to be made
        // here as well.
        EXPECT_EQ(rig.ui.windowTitle(), "VX-350lab — trigger armed: F9 or right click captures");
        c.disarm(rig);
        ASSERT_FALSE(rig.session.triggerArmed());
        EXPECT_EQ(rig.ui.windowTitle(), "VX-350lab");
    }
}

}  // namespace
}  // namespace vx::test
