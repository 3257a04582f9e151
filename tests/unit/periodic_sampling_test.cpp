#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "record/periodic_sampling.h"
#include "tests/support/fakes.h"
#include "tests/unit/count_history_ui.h"

namespace vx {
namespace {

using test::CountHistoryUi;
using test::TestRig;

class PeriodicSampling : public ::testing::Test {
protected:
    TestRig rig;
    CountHistoryUi ui;
    Context ctx{rig.st, ui, rig.com, rig.clock, rig.files, rig.launcher};
    MonitorState& st = rig.st;

    void SetUp() override { ui.LoadPanel(); }
    // The state a record start leaves behind.
    void startRun(int ticksPerSample) {
        st.recording_data = 1;
        st.continue_rec = 0;
        st.rec_Tgap = ticksPerSample;
        st.measure_Tick = 0;
        st.data_count = 0;
        std::snprintf(st.file_name, sizeof st.file_name, "R240303-0905-07.csv");
    }
    void tick() { periodic_sampling_step(ctx); }
    std::string file(const std::string& name) { return rig.files.files[rig.files.join(rig.files.directory, name)]; }
};

TEST_F(PeriodicSampling, TakesTheFirstReadingOfTheLatestBatchEveryCycle) {
    struct Case {
        const char* cycle;
        int ticksPerSample;
    };
    for (const Case c : {Case{"1.0 s", 10}, Case{"0.7 s", 7}, Case{"60.0 s", 600}}) {
        SCOPED_TRACE(c.cycle);
        startRun(c.ticksPerSample);
        std::vector<int> sampledAt;
        for (int t = 1; t <= 3 * c.ticksPerSample; ++t) {
            st.stby_buf[0] = 100 * t;
            st.stby_buf[1] = -7;
            const auto before = st.data_count;
            tick();
            if (st.data_count != before) sampledAt.push_back(t);
        }
        const int n = c.ticksPerSample;
        EXPECT_EQ(sampledAt, (std::vector<int>{n, 2 * n, 3 * n}));
        EXPECT_EQ(st.data_buf[0], 100 * n);
        EXPECT_EQ(st.data_buf[2], 300 * n);
        EXPECT_EQ(ui.text(TEXTMSG_DATACOUNT), "3");
    }
}

TEST_F(PeriodicSampling, StoresPeriodicSamplesAsTheyAre) {
    startRun(1);
    st.alt_pick = 0;
    for (int32_t sample : {500000, -500000, -1, 0}) {
        st.stby_buf[0] = st.stby_buf[1] = sample;
        tick();
        EXPECT_EQ(st.data_buf[st.data_count - 1], sample);
    }
}

TEST_F(PeriodicSampling, AtATenthOfASecondTakesTheFirstTwoReadingsInTurn) {
    st.alt_pick = 1;  // where an earlier run left it: no reset at the start
    startRun(1);
    st.stby_buf[0] = 11, st.stby_buf[1] = 22, st.buf_count = 2;
    tick();
    tick();
    // A batch of one reading leaves entry 1 from an earlier batch.
    st.stby_buf[0] = 33, st.buf_count = 1;
    tick();
    tick();
    EXPECT_EQ(std::vector<int32_t>(st.data_buf, st.data_buf + 4), (std::vector<int32_t>{22, 11, 22, 33}));
    EXPECT_EQ(st.alt_pick, 1);
}

TEST_F(PeriodicSampling, OtherCyclesNeverTakeTheSecondReadingNorMoveAltPick) {
    startRun(2);
    st.alt_pick = 1;
    st.stby_buf[0] = 11, st.stby_buf[1] = 22;
    for (int t = 0; t < 4; ++t) tick();
    EXPECT_EQ(std::vector<int32_t>(st.data_buf, st.data_buf + 2), (std::vector<int32_t>{11, 11}));
    EXPECT_EQ(st.alt_pick, 1);
}

TEST_F(PeriodicSampling, TheSampleThatMakes12000ClosesItsFile) {
    startRun(1);
    st.data_count = kFileSamples - 1;
    st.stby_buf[0] = st.stby_buf[1] = 1234;
    tick();
    ASSERT_GE(ui.counts.size(), 2u);
    EXPECT_EQ(ui.counts[0], "12000");
    EXPECT_EQ(ui.counts.back(), "0");
    EXPECT_NE(file("C240303-0905-07.csv").find("Data Counts:,12000,"), std::string::npos);
    EXPECT_EQ(st.data_count, 0);
    EXPECT_TRUE(st.recording_data);

    st.stby_buf[0] = st.stby_buf[1] = 4321;
    tick();
    EXPECT_EQ(st.data_count, 1);
    EXPECT_EQ(st.data_buf[0], 4321);
    EXPECT_EQ(ui.counts.back(), "1");
}

TEST_F(PeriodicSampling, ASampleDuringAMeterErrorIsWrittenBeforeTheRunEnds) {
    startRun(10);
    st.data_count = 2;
    st.data_buf[0] = 100, st.data_buf[1] = 200;
    st.stby_buf[0] = 300;
    ui.SetCtrlAttribute(CHECK_JUDGE_TRIG, ATTR_DIMMED, 1);
    st.error_gen = 1;
    for (int t = 0; t < 9; ++t) tick();
    EXPECT_TRUE(st.recording_data) << "the run waits for its next sample";
    tick();

    EXPECT_FALSE(st.recording_data);
    EXPECT_FALSE(ui.dimmed(CHECK_JUDGE_TRIG));
    const std::string csv = file("R240303-0905-07.csv");
    EXPECT_NE(csv.find("Data Counts:,3,"), std::string::npos);
    EXPECT_NE(csv.find(" 3, N , 30.0 ,"), std::string::npos) << csv;
}

TEST_F(PeriodicSampling, MeasureTickStandsStillWithoutAPeriodicRun) {
    struct Case {
        const char* name;
        uint8_t recording, triggerOnly;
    };
    for (const Case c : {Case{"no run", 0, 0}, Case{"trigger-only run", 1, 1}}) {
        SCOPED_TRACE(c.name);
        st.recording_data = c.recording;
        st.continue_rec = c.triggerOnly;
        st.rec_Tgap = 1;
        st.measure_Tick = 0;
        st.data_count = 0;
        for (int t = 0; t < 20; ++t) tick();
        EXPECT_EQ(st.measure_Tick, 0);
        EXPECT_EQ(st.data_count, 0);
    }
}

}  // namespace
}  // namespace vx
