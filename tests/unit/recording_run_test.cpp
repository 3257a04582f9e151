#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "record/recording_run.h"
#include "tests/support/fakes.h"
#include "window/colours.h"
#include "window/control_groups.h"
#include "window/images.h"

namespace vx {
namespace {

using test::TestRig;

const std::string kDir = "/data/VX-350lab/";
const std::vector<uint8_t> kAutoOffFrame = {0x02, 0xC5, 0x38};

// The meter has reported itself ready: the function controls are operable.
struct ReadyRig : TestRig {
    ReadyRig() { dim_function_controls(ui, 0); }
};

struct RecordingRunTest : ::testing::Test {
    ReadyRig rig;

    bool press() { return rig.ui.commit(SW_RECORD); }
    // Samples as a run stores them, without their journal.
    void store(std::initializer_list<int32_t> samples) {
        if (rig.session.run.sampleCount == 0) rig.session.run.file = rig.fileSettings();
        for (int32_t v : samples) rig.session.run.samples[rig.session.run.sampleCount++] = v;
    }
    bool hasFile(const std::string& name) { return rig.files.files.count(kDir + name) == 1; }
    std::string file(const std::string& name) { return rig.files.files[kDir + name]; }
    bool contains(const std::string& name, const std::string& part) {
        return file(name).find(part) != std::string::npos;
    }
};

TEST_F(RecordingRunTest, StartLocksTheControlsAndBeginsAFile) {
    rig.ui.setValue(NUM_RECORD_CYCLE, 0.7);
    auto& st = rig.session;
    st.run.sampleCount = 55, st.readings.queuedCount = 2, st.run.ticksSinceSample = 4, st.run.triggerSamples = 3;

    ASSERT_TRUE(press());

    for (int control : {SW_HOLD, SW_MODE, SW_ZERO, SW_OPEN_DATA, NUM_RECORD_CYCLE, CHECK_TRIG_ONLY, CHECK_JUDGMENT, NUM_MIN,
                        NUM_MAX, OPTION_POLARITY, OPTION_MAGNITUDE})
        EXPECT_TRUE(rig.ui.dimmed(control)) << control;
    for (int control : {SW_POWER, SW_TRIGGER, SW_RECORD}) EXPECT_FALSE(rig.ui.dimmed(control)) << control;
    EXPECT_EQ(rig.ui.image(SW_RECORD), img::kRecordRunning);
    EXPECT_EQ(rig.ui.text(CAPTION_RECORD_ACTION), "STOP");
    EXPECT_EQ(rig.ui.color(TITLE_RECORD), kRed);
    EXPECT_STREQ(st.run.fileName, "R240303-0905-07.csv");
    EXPECT_EQ(rig.ui.text(DISPLAY_FILE_NAME), "R240303-0905-07.csv");
    EXPECT_EQ(st.run.cycleTicks, 7);
    EXPECT_EQ(st.run.sampleCount, 0);
    EXPECT_EQ(st.readings.queuedCount, 0);
    EXPECT_EQ(st.run.ticksSinceSample, 0);
    EXPECT_EQ(st.run.triggerSamples, 0);
    EXPECT_EQ(rig.ui.text(DISPLAY_DATA_COUNT), "0");
    EXPECT_EQ(st.run.running, 1);
    EXPECT_EQ(st.run.restoreAutoOff, 0);
    EXPECT_EQ(rig.ui.focus(), SW_RECORD);
    EXPECT_TRUE(rig.com.writes.empty());
    EXPECT_TRUE(rig.files.files.empty());
}

// Records the order in which controls are dimmed and made operable.
struct DimLogUi : test::FakeUi {
    std::vector<std::pair<int, int>> dims;
    using FakeUi::setAttribute;
    void setAttribute(int control, Attribute attr, int value) override {
        if (attr == ATTR_DIMMED) dims.emplace_back(control, value);
        FakeUi::setAttribute(control, attr, value);
    }
};

TEST_F(RecordingRunTest, ControlsAreDimmedAndGivenBackInOrder) {
    DimLogUi ui;
    ui.loadWindow();
    WindowRunSettings settings{ui};
    auto session = std::make_unique<Session>(SessionServices{ui, rig.com, rig.clock, rig.files, rig.launcher, settings});
    const auto pressed = [&] { session->controlEvent(SW_RECORD, EVENT_COMMIT, 0, 0); };

    pressed();
    const std::vector<std::pair<int, int>> atStart = {
        {SW_HOLD, 1},  {SW_MODE, 1}, {SW_ZERO, 1}, {SW_OPEN_DATA, 1},  {NUM_RECORD_CYCLE, 1}, {CHECK_TRIG_ONLY, 1},
        {CHECK_JUDGMENT, 1}, {NUM_MIN, 1}, {NUM_MAX, 1}, {OPTION_POLARITY, 1}, {OPTION_MAGNITUDE, 1}};
    EXPECT_EQ(ui.dims, atStart);

    ui.dims.clear();
    pressed();
    const std::vector<std::pair<int, int>> atStop = {
        {SW_HOLD, 0}, {SW_MODE, 0},  {SW_ZERO, 0},    {SW_OPEN_DATA, 0},     {CHECK_JUDGMENT, 0},
        {NUM_MIN, 0}, {NUM_MAX, 0},  {OPTION_POLARITY, 0},   {OPTION_MAGNITUDE, 0}, {NUM_RECORD_CYCLE, 0}, {CHECK_TRIG_ONLY, 0}};
    EXPECT_EQ(ui.dims, atStop);
}

TEST_F(RecordingRunTest, RecordCycleGivesTheTicksPerSample) {
    const std::pair<double, int> cases[] = {{0.1, 1}, {0.7, 7}, {1.0, 10}, {2.3, 23}, {60.0, 600}};
    for (const auto& [cycle, ticks] : cases) {
        SCOPED_TRACE(cycle);
        ReadyRig rig;
        rig.ui.setValue(NUM_RECORD_CYCLE, cycle);
        rig.ui.commit(SW_RECORD);
        EXPECT_EQ(rig.session.run.cycleTicks, ticks);
    }
}

TEST_F(RecordingRunTest, FileNameHasTwoDigitFieldsFromTheClock) {
    struct Case {
        LocalTime time;
        const char* name;
    };
    const Case cases[] = {
        {{2024, 3, 3, 9, 5, 7}, "R240303-0905-07.csv"},
        {{2031, 12, 25, 23, 59, 58}, "R311225-2359-58.csv"},
        {{2000, 1, 1, 0, 0, 0}, "R000101-0000-00.csv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rig.clock.time = c.time;
        press();
        EXPECT_EQ(rig.ui.text(DISPLAY_FILE_NAME), c.name);
        EXPECT_EQ(rig.session.run.fileStart.year, c.time.year);
        EXPECT_EQ(rig.session.run.fileStart.second, c.time.second);
        press();
    }
}

TEST_F(RecordingRunTest, StopWritesTheFileAndUnlocks) {
    press();
    store({1234, 1000100});
    rig.session.run.triggerSamples = 1;

    ASSERT_TRUE(press());

    ASSERT_TRUE(hasFile("R240303-0905-07.csv"));
    EXPECT_TRUE(contains("R240303-0905-07.csv", "Start Time:,2024.03.03 09:05,\n"));
    EXPECT_TRUE(contains("R240303-0905-07.csv", " 1, N , 123.4 ,    ,    ,\n 2, N , 10.0 ,    , T ,\n"));
    EXPECT_EQ(rig.session.run.running, 0);
    EXPECT_EQ(rig.ui.text(CAPTION_RECORD_ACTION), "START");
    EXPECT_EQ(rig.ui.image(SW_RECORD), img::kRecordIdle);
    EXPECT_EQ(rig.ui.color(TITLE_RECORD), kWhite);
    for (int control : kFunctionControls) EXPECT_FALSE(rig.ui.dimmed(control)) << control;
    EXPECT_TRUE(rig.ui.timerEnabled());
}

TEST_F(RecordingRunTest, StopWithoutSamplesWritesNothing) {
    press();
    press();
    EXPECT_TRUE(rig.files.files.empty());
    EXPECT_EQ(rig.ui.text(DISPLAY_FILE_NAME), "   ");
    EXPECT_EQ(rig.session.run.running, 0);
}

// A run that a meter error would never end without a sample stops at the button.
TEST_F(RecordingRunTest, MeterErrorBlocksTheStartButNotTheStop) {
    rig.session.meter.errorReported = 1;
    press();
    EXPECT_EQ(rig.session.run.running, 0);
    EXPECT_EQ(rig.ui.text(CAPTION_RECORD_ACTION), "START");

    rig.session.meter.errorReported = 0;
    press();
    store({100});
    rig.session.meter.errorReported = 1;
    press();
    EXPECT_EQ(rig.session.run.running, 0);
    EXPECT_TRUE(hasFile("R240303-0905-07.csv"));
}

TEST_F(RecordingRunTest, AutomaticPowerOffIsToggledOnlyWhenItWasOn) {
    for (bool autoOff : {true, false}) {
        SCOPED_TRACE(autoOff ? "automatic power-off on" : "automatic power-off off");
        ReadyRig rig;
        rig.session.meter.autoOffEnabled = autoOff;
        rig.ui.commit(SW_RECORD);
        EXPECT_EQ(rig.com.writes.size(), autoOff ? 1u : 0u);
        EXPECT_EQ(rig.session.run.restoreAutoOff, autoOff);

        rig.session.link.sendGuardTicks = 2;  // the send guard holds back meter keys, not this frame
        rig.ui.commit(SW_RECORD);
        const std::vector<std::vector<uint8_t>> expected(autoOff ? 2 : 0, kAutoOffFrame);
        EXPECT_EQ(rig.com.writes, expected);
        EXPECT_EQ(rig.session.run.restoreAutoOff, autoOff);
    }
}

TEST_F(RecordingRunTest, TriggerOnlyRunArmsTheTriggerAndPutsItBack) {
    for (bool armedBefore : {false, true}) {
        SCOPED_TRACE(armedBefore ? "armed before" : "disarmed before");
        ReadyRig rig;
        rig.session.trigger.armed = armedBefore;
        rig.ui.setAttribute(SW_TRIGGER, ATTR_IMAGE_FILE, std::string_view(img::kTriggerLit));
        ASSERT_TRUE(rig.ui.toggleBox(CHECK_TRIG_ONLY));
        EXPECT_TRUE(rig.ui.dimmed(NUM_RECORD_CYCLE));

        rig.ui.commit(SW_RECORD);
        EXPECT_EQ(rig.session.trigger.armed, 1);
        EXPECT_EQ(rig.session.trigger.armedBeforeRun, armedBefore);
        rig.session.run.samples[rig.session.run.sampleCount++] = 1000150;
        rig.ui.commit(SW_RECORD);

        EXPECT_EQ(rig.session.trigger.armed, armedBefore);
        EXPECT_EQ(rig.ui.image(SW_TRIGGER), armedBefore ? img::kTriggerLit : img::kTrigger);
        EXPECT_NE(rig.files.files.at(kDir + "R240303-0905-07.csv").find("Record Cycle:, Disable,"),
                  std::string::npos);
        EXPECT_TRUE(rig.ui.dimmed(NUM_RECORD_CYCLE));
        EXPECT_FALSE(rig.ui.dimmed(CHECK_TRIG_ONLY));
        ASSERT_TRUE(rig.ui.toggleBox(CHECK_TRIG_ONLY));
        EXPECT_EQ(rig.session.run.triggerOnly, 0);
        EXPECT_FALSE(rig.ui.dimmed(NUM_RECORD_CYCLE));
    }
}

TEST_F(RecordingRunTest, TrigOnlyFlipsTheKindOfRun) {
    ASSERT_TRUE(rig.ui.toggleBox(CHECK_TRIG_ONLY));
    EXPECT_EQ(rig.session.run.triggerOnly, 1);
    EXPECT_TRUE(rig.ui.dimmed(NUM_RECORD_CYCLE));
    ASSERT_TRUE(rig.ui.toggleBox(CHECK_TRIG_ONLY));
    EXPECT_EQ(rig.session.run.triggerOnly, 0);
    EXPECT_FALSE(rig.ui.dimmed(NUM_RECORD_CYCLE));
    rig.session.controlEvent(CHECK_TRIG_ONLY, EVENT_RIGHT_CLICK, 0, 0);
    EXPECT_EQ(rig.session.run.triggerOnly, 0);
}

TEST_F(RecordingRunTest, RecordCycleIsCutToTenths) {
    const std::pair<double, float> cases[] = {{0.7, 0.7f}, {0.75, 0.7f}, {2.99, 2.9f}, {60.0, 60.0f}, {0.1, 0.1f}};
    for (const auto& [entered, kept] : cases) {
        SCOPED_TRACE(entered);
        ASSERT_TRUE(rig.ui.enterValue(NUM_RECORD_CYCLE, entered));
        EXPECT_EQ(rig.ui.value(NUM_RECORD_CYCLE), kept);
    }
}

TEST_F(RecordingRunTest, FullBufferChangesToANewFile) {
    press();
    for (int i = 0; i < kFileSamples; ++i) rig.session.run.samples[i] = 1000 + i % 7;
    rig.session.run.sampleCount = kFileSamples;
    rig.ui.setValue(DISPLAY_DATA_COUNT, std::string_view("12000"));
    rig.clock.time = {2024, 3, 3, 9, 25, 41};

    continue_in_next_file(rig.session.run, rig.session.journal, rig.files, rig.clock, rig.ui);

    EXPECT_FALSE(hasFile("R240303-0905-07.csv"));
    ASSERT_TRUE(hasFile("C240303-0905-07.csv"));
    EXPECT_TRUE(contains("C240303-0905-07.csv", "Start Time:,2024.03.03 09:05,\n"));
    EXPECT_TRUE(contains("C240303-0905-07.csv", "Data Counts:,12000,\n"));
    EXPECT_TRUE(contains("C240303-0905-07.csv", "\n 12000, N , 100.1 ,    ,    ,\n"));
    EXPECT_STREQ(rig.session.run.fileName, "C240303-0925-41.csv");
    EXPECT_EQ(rig.ui.text(DISPLAY_FILE_NAME), "C240303-0925-41.csv");
    EXPECT_EQ(rig.ui.text(DISPLAY_DATA_COUNT), "0");
    EXPECT_EQ(rig.session.run.sampleCount, 0);
    EXPECT_EQ(rig.session.run.running, 1);
    EXPECT_TRUE(rig.ui.timerEnabled());

    store({200});
    press();
    ASSERT_TRUE(hasFile("C240303-0925-41.csv"));
    EXPECT_TRUE(contains("C240303-0925-41.csv", "Start Time:,2024.03.03 09:25,\n"));
}

TEST_F(RecordingRunTest, SecondRunInTheSameSecondKeepsTheFirstFile) {
    press();
    store({100});
    press();
    const std::string first = file("R240303-0905-07.csv");

    press();
    store({200, 300});
    press();

    EXPECT_EQ(file("R240303-0905-07.csv"), first);
    ASSERT_TRUE(hasFile("R240303-0905-07_2.csv"));
    EXPECT_TRUE(contains("R240303-0905-07_2.csv", "Data Counts:,2,\n"));
    EXPECT_EQ(rig.ui.text(DISPLAY_FILE_NAME), "R240303-0905-07_2.csv");
}

// Logs each file write beside the port's operations. The closing frame is
// never discarded: the output queue is flushed only when the drain fails, so
// that the close does not wait on bytes that cannot leave.
TEST(ClosingDuringARun, SavesItAndLetsTheClosingFrameLeaveBeforeThePortCloses) {
    for (bool drainFails : {false, true}) {
        SCOPED_TRACE(drainFails ? "the drain fails" : "the drain succeeds");
        ReadyRig rig;
        rig.files.log = &rig.log;
        if (drainFails) rig.com.failOn("drain");
        rig.session.meter.autoOffEnabled = 1;
        rig.ui.commit(SW_RECORD);
        rig.session.run.file = rig.fileSettings();
        rig.session.run.samples[0] = 100;
        rig.session.run.sampleCount = 1;
        rig.log.entries.clear();

        rig.session.windowEvent(EVENT_CLOSE, 0, 0);

        const auto& log = rig.log;
        const int write = log.indexOf("write " + kDir + "R240303-0905-07.csv");
        const int frame = log.indexOf("write");
        const int drain = log.indexOf("drain");
        ASSERT_GE(write, 0);
        EXPECT_LT(write, frame);
        EXPECT_EQ(rig.com.writes.back(), kAutoOffFrame);
        EXPECT_LT(frame, drain);
        EXPECT_EQ(log.indexOf("flushOutput"), drainFails ? drain + 1 : -1);
        EXPECT_LT(drain, log.indexOf("flushInput"));
        EXPECT_LT(log.indexOf("flushInput"), log.indexOf("close"));
        EXPECT_LT(log.indexOf("close"), log.indexOf("quit"));
        EXPECT_EQ(log.indexOf("timer on"), -1);
        EXPECT_FALSE(rig.ui.timerEnabled());
        EXPECT_EQ(rig.session.run.running, 0);
    }
}

}  // namespace
}  // namespace vx
