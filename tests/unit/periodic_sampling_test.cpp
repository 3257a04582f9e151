#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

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
    WindowRunSettings settings{ui};
    Session st{SessionServices{ui, rig.com, rig.clock, rig.files, rig.launcher, settings}};

    void SetUp() override { ui.loadWindow(); }
    // The state a record start leaves behind.
    void startRun(int ticksPerSample) {
        st.run.running = 1;
        st.run.triggerOnly = 0;
        st.run.cycleTicks = ticksPerSample;
        st.run.ticksSinceSample = 0;
        st.run.sampleCount = 0;
        std::snprintf(st.run.fileName, sizeof st.run.fileName, "R240303-0905-07.csv");
    }
    void tick() { st.samplingStep(); }
    std::string file(const std::string& name) { return rig.files.files[rig.files.join(rig.files.directory, name)]; }
};

TEST_F(PeriodicSampling, LongerCyclesTakeTheNewestReadingAtTheirTime) {
    struct Case {
        const char* cycle;
        int ticksPerSample;
    };
    for (const Case c : {Case{"1.0 s", 10}, Case{"0.7 s", 7}, Case{"60.0 s", 600}}) {
        SCOPED_TRACE(c.cycle);
        startRun(c.ticksPerSample);
        std::vector<int> sampledAt;
        for (int t = 1; t <= 3 * c.ticksPerSample; ++t) {
            queue_reading(st.readings, -7);
            queue_reading(st.readings, 100 * t);
            const auto before = st.run.sampleCount;
            tick();
            if (st.run.sampleCount != before) sampledAt.push_back(t);
        }
        const int n = c.ticksPerSample;
        EXPECT_EQ(sampledAt, (std::vector<int>{n, 2 * n, 3 * n}));
        EXPECT_EQ(st.run.samples[0], 100 * n);
        EXPECT_EQ(st.run.samples[2], 300 * n);
        EXPECT_EQ(ui.text(DISPLAY_DATA_COUNT), "3");
    }
}

TEST_F(PeriodicSampling, StoresPeriodicSamplesAsTheyAre) {
    startRun(1);
    for (int32_t sample : {500000, -500000, -1, 0}) {
        queue_reading(st.readings, sample);
        tick();
        EXPECT_EQ(st.run.samples[st.run.sampleCount - 1], sample);
    }
}

// Readings come in bursts, three read ticks in five: each still becomes one
// sample, in order, and a late meter repeats the last one.
TEST_F(PeriodicSampling, AtATenthOfASecondEveryReadingOnceAndInOrder) {
    startRun(1);
    queue_reading(st.readings, 11);
    queue_reading(st.readings, 22);
    tick();
    tick();
    tick();  // nothing new came: the last reading again
    queue_reading(st.readings, 33);
    queue_reading(st.readings, 34);
    queue_reading(st.readings, 35);
    tick();
    tick();
    tick();
    EXPECT_EQ(std::vector<int32_t>(st.run.samples, st.run.samples + 6),
              (std::vector<int32_t>{11, 22, 22, 33, 34, 35}));
    EXPECT_EQ(st.readings.queuedCount, 0);
}

TEST_F(PeriodicSampling, ABacklogBeyondTheQueueLosesItsOldestReadings) {
    startRun(1);
    for (int32_t r = 1; r <= kQueuedReadings + 3; ++r) queue_reading(st.readings, r);
    tick();
    EXPECT_EQ(st.run.samples[0], 4);
    EXPECT_EQ(st.readings.queuedCount, kQueuedReadings - 1);
}

TEST_F(PeriodicSampling, OtherCyclesPassOverTheOlderReadings) {
    startRun(2);
    queue_reading(st.readings, 11);
    queue_reading(st.readings, 22);
    for (int t = 0; t < 4; ++t) tick();
    EXPECT_EQ(std::vector<int32_t>(st.run.samples, st.run.samples + 2), (std::vector<int32_t>{22, 22}));
    EXPECT_EQ(st.readings.queuedCount, 0);
}

TEST_F(PeriodicSampling, TheSampleThatMakes12000ClosesItsFile) {
    startRun(1);
    st.run.sampleCount = kFileSamples - 1;
    queue_reading(st.readings, 1234);
    tick();
    ASSERT_GE(ui.counts.size(), 2u);
    EXPECT_EQ(ui.counts[0], "12000");
    EXPECT_EQ(ui.counts.back(), "0");
    EXPECT_NE(file("C240303-0905-07.csv").find("Data Counts:,12000,"), std::string::npos);
    EXPECT_EQ(st.run.sampleCount, 0);
    EXPECT_TRUE(st.run.running);

    queue_reading(st.readings, 4321);
    tick();
    EXPECT_EQ(st.run.sampleCount, 1);
    EXPECT_EQ(st.run.samples[0], 4321);
    EXPECT_EQ(ui.counts.back(), "1");
}

TEST_F(PeriodicSampling, ASampleDuringAMeterErrorIsWrittenBeforeTheRunEnds) {
    startRun(10);
    st.run.sampleCount = 2;
    st.run.samples[0] = 100, st.run.samples[1] = 200;
    queue_reading(st.readings, 300);
    ui.setAttribute(CHECK_TRIG_ONLY, ATTR_DIMMED, 1);
    st.meter.errorReported = 1;
    for (int t = 0; t < 9; ++t) tick();
    EXPECT_TRUE(st.run.running) << "the run waits for its next sample";
    tick();

    EXPECT_FALSE(st.run.running);
    EXPECT_FALSE(ui.dimmed(CHECK_TRIG_ONLY));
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
        st.run.running = c.recording;
        st.run.triggerOnly = c.triggerOnly;
        st.run.cycleTicks = 1;
        st.run.ticksSinceSample = 0;
        st.run.sampleCount = 0;
        for (int t = 0; t < 20; ++t) tick();
        EXPECT_EQ(st.run.ticksSinceSample, 0);
        EXPECT_EQ(st.run.sampleCount, 0);
    }
}

}  // namespace
}  // namespace vx
