#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "app/startup.h"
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
    ReadyRig() { funSW_ActDeact(ctx, 0); }
};

struct RecordingRunTest : ::testing::Test {
    ReadyRig rig;

    bool press() { return rig.ui.commit(SW_RECORD); }
    // What the reading-frame handling does once a reading of the run has come in.
    void readingArrived() { rig.st.rec_sw_active = 0; }
    void store(std::initializer_list<int32_t> samples) {
        for (int32_t v : samples) rig.st.data_buf[rig.st.data_count++] = v;
    }
    bool hasFile(const std::string& name) { return rig.files.files.count(kDir + name) == 1; }
    std::string file(const std::string& name) { return rig.files.files[kDir + name]; }
    bool contains(const std::string& name, const std::string& part) {
        return file(name).find(part) != std::string::npos;
    }
};

TEST_F(RecordingRunTest, StartLocksTheControlsAndBeginsAFile) {
    rig.ui.SetCtrlVal(NUM_recTIME, 0.7);
    auto& st = rig.st;
    st.data_count = 55, st.buf_count = 2, st.measure_Tick = 4, st.TRIG_cnt = 3;

    ASSERT_TRUE(press());

    for (int control : {SW_HOLD, SW_MODE, SW_ZERO, SW_OPEN, NUM_recTIME, CHECK_JUDGE_TRIG, CHECK_JUDGE, NUM_MIN,
                        NUM_MAX, CKBOX_NS, CKBOX_NONE})
        EXPECT_TRUE(rig.ui.dimmed(control)) << control;
    for (int control : {SW_POWER, SW_TRIG, SW_RECORD}) EXPECT_FALSE(rig.ui.dimmed(control)) << control;
    EXPECT_EQ(rig.ui.ctrl(SW_RECORD).image, img::kRecordRunning);
    EXPECT_EQ(rig.ui.text(TEXTMSG_REC2), "STOP");
    EXPECT_EQ(rig.ui.color(TEXTTITLE_REC), kRed);
    EXPECT_STREQ(st.file_name, "R240303-0905-07.csv");
    EXPECT_EQ(rig.ui.text(TEXTMSG_FNAME), "R240303-0905-07.csv");
    EXPECT_EQ(st.rec_Tgap, 7);
    EXPECT_EQ(st.data_count, 0);
    EXPECT_EQ(st.buf_count, 0);
    EXPECT_EQ(st.measure_Tick, 0);
    EXPECT_EQ(st.TRIG_cnt, 0);
    EXPECT_EQ(rig.ui.text(TEXTMSG_DATACOUNT), "0");
    EXPECT_EQ(st.recording_data, 1);
    EXPECT_EQ(st.rec_sw_active, 1);
    EXPECT_EQ(st.auto_off_bak, 0);
    EXPECT_EQ(rig.ui.focus(), SW_RECORD);
    EXPECT_TRUE(rig.com.writes.empty());
    EXPECT_TRUE(rig.files.files.empty());
}

// Records the order in which controls are dimmed and made operable.
struct DimLogUi : test::FakeUi {
    std::vector<std::pair<int, int>> dims;
    using FakeUi::SetCtrlAttribute;
    void SetCtrlAttribute(int control, Attribute attr, int value) override {
        if (attr == ATTR_DIMMED) dims.emplace_back(control, value);
        FakeUi::SetCtrlAttribute(control, attr, value);
    }
};

TEST_F(RecordingRunTest, ControlsAreDimmedAndGivenBackInOrder) {
    DimLogUi ui;
    ui.LoadPanel();
    Context ctx{rig.st, ui, rig.com, rig.clock, rig.files, rig.launcher};
    const auto pressed = [&] { record_fun(ctx, 1, SW_RECORD, EVENT_COMMIT, nullptr, 0, 0); };

    pressed();
    const std::vector<std::pair<int, int>> atStart = {
        {SW_HOLD, 1},  {SW_MODE, 1}, {SW_ZERO, 1}, {SW_OPEN, 1},  {NUM_recTIME, 1}, {CHECK_JUDGE_TRIG, 1},
        {CHECK_JUDGE, 1}, {NUM_MIN, 1}, {NUM_MAX, 1}, {CKBOX_NS, 1}, {CKBOX_NONE, 1}};
    EXPECT_EQ(ui.dims, atStart);

    ui.dims.clear();
    readingArrived();
    pressed();
    const std::vector<std::pair<int, int>> atStop = {
        {SW_HOLD, 0}, {SW_MODE, 0},  {SW_ZERO, 0},    {SW_OPEN, 0},     {CHECK_JUDGE, 0},
        {NUM_MIN, 0}, {NUM_MAX, 0},  {CKBOX_NS, 0},   {CKBOX_NONE, 0}, {NUM_recTIME, 0}, {CHECK_JUDGE_TRIG, 0}};
    EXPECT_EQ(ui.dims, atStop);
}

TEST_F(RecordingRunTest, RecordCycleGivesTheTicksPerSample) {
    const std::pair<double, int> cases[] = {{0.1, 1}, {0.7, 7}, {1.0, 10}, {2.3, 23}, {60.0, 600}};
    for (const auto& [cycle, ticks] : cases) {
        SCOPED_TRACE(cycle);
        ReadyRig rig;
        rig.ui.SetCtrlVal(NUM_recTIME, cycle);
        rig.ui.commit(SW_RECORD);
        EXPECT_EQ(rig.st.rec_Tgap, ticks);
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
        EXPECT_EQ(rig.ui.text(TEXTMSG_FNAME), c.name);
        EXPECT_EQ(rig.st.year, c.time.year);
        EXPECT_EQ(rig.st.sec, c.time.sec);
        readingArrived();
        press();
    }
}

TEST_F(RecordingRunTest, StopWritesTheFileAndUnlocks) {
    press();
    readingArrived();
    store({1234, 1000100});
    rig.st.TRIG_cnt = 1;

    ASSERT_TRUE(press());

    ASSERT_TRUE(hasFile("R240303-0905-07.csv"));
    EXPECT_TRUE(contains("R240303-0905-07.csv", "Start Time:,2024.03.03 09:05,\n"));
    EXPECT_TRUE(contains("R240303-0905-07.csv", " 1, N , 123.4 ,    ,    ,\n 2, N , 10.0 ,    , T ,\n"));
    EXPECT_EQ(rig.st.recording_data, 0);
    EXPECT_EQ(rig.st.rec_sw_active, 0);
    EXPECT_EQ(rig.ui.text(TEXTMSG_REC2), "START");
    EXPECT_EQ(rig.ui.ctrl(SW_RECORD).image, img::kRecordIdle);
    EXPECT_EQ(rig.ui.color(TEXTTITLE_REC), kWhite);
    for (int control : fun_sw) EXPECT_FALSE(rig.ui.dimmed(control)) << control;
    EXPECT_TRUE(rig.ui.timerEnabled());
}

TEST_F(RecordingRunTest, StopWithoutSamplesWritesNothing) {
    press();
    readingArrived();
    press();
    EXPECT_TRUE(rig.files.files.empty());
    EXPECT_EQ(rig.ui.text(TEXTMSG_FNAME), "   ");
    EXPECT_EQ(rig.st.recording_data, 0);
}

TEST_F(RecordingRunTest, PressIsIgnoredUntilTheFirstReadingOfTheRun) {
    press();
    store({100});
    press();
    EXPECT_EQ(rig.st.recording_data, 1);
    EXPECT_TRUE(rig.files.files.empty());
    readingArrived();
    press();
    EXPECT_EQ(rig.st.recording_data, 0);
    EXPECT_TRUE(hasFile("R240303-0905-07.csv"));
}

TEST_F(RecordingRunTest, MeterErrorBlocksStartAndStop) {
    rig.st.error_gen = 1;
    press();
    EXPECT_EQ(rig.st.recording_data, 0);
    EXPECT_EQ(rig.ui.text(TEXTMSG_REC2), "START");

    rig.st.error_gen = 0;
    press();
    readingArrived();
    store({100});
    rig.st.error_gen = 1;
    press();
    EXPECT_EQ(rig.st.recording_data, 1);
    EXPECT_TRUE(rig.files.files.empty());
}

TEST_F(RecordingRunTest, AutomaticPowerOffIsToggledOnlyWhenItWasOn) {
    for (bool autoOff : {true, false}) {
        SCOPED_TRACE(autoOff ? "automatic power-off on" : "automatic power-off off");
        ReadyRig rig;
        rig.st.auto_off_chk = autoOff;
        rig.ui.commit(SW_RECORD);
        EXPECT_EQ(rig.com.writes.size(), autoOff ? 1u : 0u);
        EXPECT_EQ(rig.st.auto_off_bak, autoOff);

        rig.st.rec_sw_active = 0;
        rig.st.tx_safe_cnt = 2;  // the send guard holds back meter keys, not this frame
        rig.ui.commit(SW_RECORD);
        const std::vector<std::vector<uint8_t>> expected(autoOff ? 2 : 0, kAutoOffFrame);
        EXPECT_EQ(rig.com.writes, expected);
        EXPECT_EQ(rig.st.auto_off_bak, autoOff);
    }
}

TEST_F(RecordingRunTest, TriggerOnlyRunArmsTheTriggerAndPutsItBack) {
    for (bool armedBefore : {false, true}) {
        SCOPED_TRACE(armedBefore ? "armed before" : "disarmed before");
        ReadyRig rig;
        rig.st.In_Trig_mode = armedBefore;
        rig.ui.SetCtrlAttribute(SW_TRIG, ATTR_IMAGE_FILE, std::string_view(img::kTriggerLit));
        ASSERT_TRUE(rig.ui.toggleBox(CHECK_JUDGE_TRIG));
        EXPECT_TRUE(rig.ui.dimmed(NUM_recTIME));

        rig.ui.commit(SW_RECORD);
        EXPECT_EQ(rig.st.In_Trig_mode, 1);
        EXPECT_EQ(rig.st.bakup_Trig_mode, armedBefore);
        rig.st.rec_sw_active = 0;
        rig.st.data_buf[rig.st.data_count++] = 1000150;
        rig.ui.commit(SW_RECORD);

        EXPECT_EQ(rig.st.In_Trig_mode, armedBefore);
        EXPECT_EQ(rig.ui.ctrl(SW_TRIG).image, armedBefore ? img::kTriggerLit : img::kTrigger);
        EXPECT_NE(rig.files.files.at(kDir + "R240303-0905-07.csv").find("Record Cycle:, Disable,"),
                  std::string::npos);
        EXPECT_TRUE(rig.ui.dimmed(NUM_recTIME));
        EXPECT_FALSE(rig.ui.dimmed(CHECK_JUDGE_TRIG));
        ASSERT_TRUE(rig.ui.toggleBox(CHECK_JUDGE_TRIG));
        EXPECT_EQ(rig.st.continue_rec, 0);
        EXPECT_FALSE(rig.ui.dimmed(NUM_recTIME));
    }
}

TEST_F(RecordingRunTest, TrigOnlyFlipsTheKindOfRun) {
    ASSERT_TRUE(rig.ui.toggleBox(CHECK_JUDGE_TRIG));
    EXPECT_EQ(rig.st.continue_rec, 1);
    EXPECT_TRUE(rig.ui.dimmed(NUM_recTIME));
    ASSERT_TRUE(rig.ui.toggleBox(CHECK_JUDGE_TRIG));
    EXPECT_EQ(rig.st.continue_rec, 0);
    EXPECT_FALSE(rig.ui.dimmed(NUM_recTIME));
    Rec_kind_select(rig.ctx, 1, CHECK_JUDGE_TRIG, EVENT_RIGHT_CLICK, nullptr, 0, 0);
    EXPECT_EQ(rig.st.continue_rec, 0);
}

TEST_F(RecordingRunTest, RecordCycleIsCutToTenths) {
    const std::pair<double, float> cases[] = {{0.7, 0.7f}, {0.75, 0.7f}, {2.99, 2.9f}, {60.0, 60.0f}, {0.1, 0.1f}};
    for (const auto& [entered, kept] : cases) {
        SCOPED_TRACE(entered);
        ASSERT_TRUE(rig.ui.enterValue(NUM_recTIME, entered));
        EXPECT_EQ(rig.ui.value(NUM_recTIME), kept);
    }
}

TEST_F(RecordingRunTest, FullBufferChangesToANewFile) {
    press();
    readingArrived();
    for (int i = 0; i < kFileSamples; ++i) rig.st.data_buf[i] = 1000 + i % 7;
    rig.st.data_count = kFileSamples;
    rig.ui.SetCtrlVal(TEXTMSG_DATACOUNT, std::string_view("12000"));
    rig.clock.time = {2024, 3, 3, 9, 25, 41};

    recorded_ReRecord(rig.ctx);

    EXPECT_FALSE(hasFile("R240303-0905-07.csv"));
    ASSERT_TRUE(hasFile("C240303-0905-07.csv"));
    EXPECT_TRUE(contains("C240303-0905-07.csv", "Start Time:,2024.03.03 09:05,\n"));
    EXPECT_TRUE(contains("C240303-0905-07.csv", "Data Counts:,12000,\n"));
    EXPECT_TRUE(contains("C240303-0905-07.csv", "\n 12000, N , 100.1 ,    ,    ,\n"));
    EXPECT_STREQ(rig.st.file_name, "C240303-0925-41.csv");
    EXPECT_EQ(rig.ui.text(TEXTMSG_FNAME), "C240303-0925-41.csv");
    EXPECT_EQ(rig.ui.text(TEXTMSG_DATACOUNT), "0");
    EXPECT_EQ(rig.st.data_count, 0);
    EXPECT_EQ(rig.st.recording_data, 1);
    EXPECT_TRUE(rig.ui.timerEnabled());

    store({200});
    press();
    ASSERT_TRUE(hasFile("C240303-0925-41.csv"));
    EXPECT_TRUE(contains("C240303-0925-41.csv", "Start Time:,2024.03.03 09:25,\n"));
}

TEST_F(RecordingRunTest, SecondRunInTheSameSecondKeepsTheFirstFile) {
    press();
    readingArrived();
    store({100});
    press();
    const std::string first = file("R240303-0905-07.csv");

    press();
    readingArrived();
    store({200, 300});
    press();

    EXPECT_EQ(file("R240303-0905-07.csv"), first);
    ASSERT_TRUE(hasFile("R240303-0905-07_2.csv"));
    EXPECT_TRUE(contains("R240303-0905-07_2.csv", "Data Counts:,2,\n"));
    EXPECT_EQ(rig.ui.text(TEXTMSG_FNAME), "R240303-0905-07_2.csv");
}

// Logs each file write beside the port's operations.
TEST_F(RecordingRunTest, ClosingDuringARunSavesItBeforeThePortCloses) {
    rig.files.log = &rig.log;
    Context& ctx = rig.ctx;
    rig.st.auto_off_chk = 1;
    record_fun(ctx, 1, SW_RECORD, EVENT_COMMIT, nullptr, 0, 0);
    readingArrived();
    store({100, 200});
    rig.log.entries.clear();

    panelCB(ctx, 1, EVENT_CLOSE, nullptr, 0, 0);

    const auto& log = rig.log;
    const int write = log.indexOf("write " + kDir + "R240303-0905-07.csv");
    const int frame = log.indexOf("ComWrt");
    const int flushOut = log.indexOf("FlushOutQ");
    ASSERT_GE(write, 0);
    EXPECT_LT(write, frame);
    EXPECT_LT(frame, log.indexOf("WaitOutQEmpty"));
    EXPECT_LT(log.indexOf("WaitOutQEmpty"), flushOut);
    EXPECT_LT(flushOut, log.indexOf("FlushInQ"));
    EXPECT_LT(log.indexOf("FlushInQ"), log.indexOf("CloseCom"));
    EXPECT_LT(log.indexOf("CloseCom"), log.indexOf("quit"));
    EXPECT_EQ(log.indexOf("timer on"), -1);
    EXPECT_FALSE(rig.ui.timerEnabled());
    EXPECT_EQ(rig.com.writes.back(), kAutoOffFrame);
    EXPECT_EQ(rig.st.recording_data, 0);
}

}  // namespace
}  // namespace vx
