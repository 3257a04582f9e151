#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/frame.h"
#include "record/periodic_sampling.h"
#include "tests/support/fakes.h"

namespace vx {
namespace {

using test::onFlags;
using test::readingFrame;
using test::statusFrame;
using test::TestRig;
using test::operator+;

const std::string kDir = "/data/VX-350lab/";

// The rule of which reading a periodic run samples, on its own.
class PickingSamples : public ::testing::Test {
protected:
    // On the heap: a run holds a whole file's samples.
    std::unique_ptr<RecordingRun> run = std::make_unique<RecordingRun>();
    Readings readings;

    // A periodic run just begun, a sample every `ticksPerSample` ticks.
    void startRun(int ticksPerSample, bool triggerOnly = false) {
        run->running = true;
        run->settings.triggerOnly = triggerOnly;
        run->cycleTicks = ticksPerSample;
    }
    void queue(int32_t counts) { queue_reading(readings, ShownReading{counts, MODE_DC_X1}); }
    // The readings of one read tick's batch.
    void batch(const std::vector<int32_t>& counts) {
        begin_batch(readings);
        for (int32_t c : counts) queue(c);
    }
    // One tick: the counts of the readings sampled, in order.
    std::vector<int32_t> tick() {
        std::vector<int32_t> out;
        if (periodic_sample_due(*run)) {
            for (TakenReading taken; next_due_reading(*run, readings, taken);) out.push_back(taken.reading.counts);
        }
        note_tick_ended(readings);
        return out;
    }
    // The counts sampled by `ticks` ticks, in order.
    std::vector<int32_t> sampled(int ticks) {
        std::vector<int32_t> out;
        for (int t = 0; t < ticks; ++t)
            for (int32_t counts : tick()) out.push_back(counts);
        return out;
    }
};

// A longer cycle samples the first reading of the latest batch that brought
// any, every N ticks from the start, unless that batch came a cycle ago or
// earlier: a stalled meter adds no sample.
TEST_F(PickingSamples, LongerCyclesTakeTheFirstReadingOfTheLatestBatchWithinTheCycle) {
    struct Case {
        const char* name;
        int ticksPerSample;
        std::vector<std::vector<int32_t>> batches;  // per tick; empty: no batch, or one without readings
        std::vector<int32_t> samples;
    };
    const Case cases[] = {
        {"0.2 s, a batch each tick", 2, {{1, 2}, {3, 4}, {5, 6}, {7, 8}}, {3, 7}},
        {"0.2 s, batches on read ticks only", 2, {{1, 2}, {}, {3, 4, 5}, {}, {6}, {}}, {1, 3, 6}},
        {"0.2 s, the batch before the last sample", 2, {{1, 2}, {3}, {}, {}}, {3}},
        {"0.3 s, a stalled meter", 3, {{1, 2}, {}, {}, {}, {}, {}}, {1}},
        {"0.3 s, a meter back after a stall", 3, {{1, 2}, {}, {}, {}, {}, {}, {}, {9}, {}}, {1, 9}},
        {"1.0 s", 10, {{10, 11}, {}, {12, 13}, {}, {14}, {15, 16}, {}, {17}, {}, {18, 19}}, {18}},
        {"1.0 s, a batch early in the cycle", 10, {{}, {12, 13}, {}, {}, {}, {}, {}, {}, {}, {}}, {12}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        readings = Readings{};
        run = std::make_unique<RecordingRun>();
        startRun(c.ticksPerSample);
        std::vector<int32_t> samples;
        for (const auto& counts : c.batches) {
            if (!counts.empty()) batch(counts);
            for (int32_t sample : tick()) samples.push_back(sample);
        }
        EXPECT_EQ(samples, c.samples);
        EXPECT_EQ(readings.queuedCount, 0) << "a longer cycle leaves no readings queued";
    }
}

// Readings come in bursts, three read ticks in five, and after a stall many
// at once: each becomes one sample, in order, and a tick without one adds none.
TEST_F(PickingSamples, AtATenthOfASecondEveryReadingOnceAndNothingElse) {
    struct Case {
        const char* name;
        std::vector<std::vector<int32_t>> batches;  // per tick
        std::vector<int32_t> samples;
    };
    std::vector<int32_t> backlog;
    for (int32_t r = 1; r <= kQueuedReadings; ++r) backlog.push_back(r);
    const Case cases[] = {
        {"bursts", {{11, 22}, {}, {33, 34, 35}, {}, {36}}, {11, 22, 33, 34, 35, 36}},
        {"a silent meter", {{7}, {}, {}, {}, {}, {}}, {7}},
        {"a backlog after a stall", {{}, {}, backlog, {}}, backlog},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        readings = Readings{};
        run = std::make_unique<RecordingRun>();
        startRun(1);
        std::vector<int32_t> samples;
        for (const auto& counts : c.batches) {
            if (!counts.empty()) batch(counts);
            for (int32_t sample : tick()) samples.push_back(sample);
        }
        EXPECT_EQ(samples, c.samples);
        EXPECT_EQ(readings.queuedCount, 0);
    }
}

// What was read when the run ends is due: stored before its file is written.
TEST_F(PickingSamples, TheEndOfARunAtATenthTakesWhatWasRead) {
    for (int ticks : {1, 2}) {
        SCOPED_TRACE(ticks);
        readings = Readings{};
        run = std::make_unique<RecordingRun>();
        startRun(ticks);
        batch({5, 6});
        readings_due_at_the_end(*run);
        std::vector<int32_t> due;
        for (TakenReading taken; next_due_reading(*run, readings, taken);) due.push_back(taken.reading.counts);
        const std::vector<int32_t> expected = ticks == 1 ? std::vector<int32_t>{5, 6} : std::vector<int32_t>{};
        EXPECT_EQ(due, expected);
    }
}

TEST_F(PickingSamples, NothingIsCountedWithoutAPeriodicRun) {
    struct Case {
        const char* name;
        bool running, triggerOnly;
    };
    for (const Case c : {Case{"no run", false, false}, Case{"trigger-only run", true, true}}) {
        SCOPED_TRACE(c.name);
        run = std::make_unique<RecordingRun>();
        readings = Readings{};
        startRun(1, c.triggerOnly);
        run->running = c.running;
        queue(5);
        EXPECT_TRUE(sampled(20).empty());
        EXPECT_EQ(run->ticksSinceSample, 0);
        EXPECT_EQ(readings.queuedCount, 1);
    }
}

// The files a run writes, as the session tells them.
struct FilesTold : SessionObserver {
    struct Written {
        std::string name;
        int samples;
    };
    std::vector<Written> written;
    std::vector<std::string> started;
    std::vector<int> indexes;  // of every sample stored
    void fileWritten(const FileWritten& w) override { written.push_back({w.record.dataFile, w.record.samples}); }
    void fileStarted(const ResultRecord& file) override { started.push_back(file.dataFile); }
    void sampleStored(const ResultRecord& stored) override { indexes.push_back(stored.index); }
};

// A periodic run of the window's session on a ready meter in DC x1, its
// automatic power-off off.
struct PeriodicRun {
    FilesTold told;
    TestRig rig{&told};
    uint8_t flags = onFlags(MODE_DC_X1, STATUS_AUTO_OFF_DISABLED);

    explicit PeriodicRun(float cycle) {
        rig.parse(statusFrame(flags));
        EXPECT_EQ(rig.session.startRun(RunSettings{cycle, false}), RunStart::Started);
    }
    // One tick of the window's timer; a read tick brings `bytes`.
    void tick(const std::vector<uint8_t>& bytes) {
        if (rig.session.nextTickReads()) rig.com.feed(bytes);
        rig.ui.tick();
    }
    int samples() const { return rig.session.run().sampleCount; }
    const std::string& file(const std::string& name) { return rig.files.files[kDir + name]; }
};

TEST(PeriodicSampling, StoresPeriodicSamplesWithoutTheCaptureMark) {
    struct Case {
        const char* name;
        int16_t reading;
        int32_t stored;
    };
    const Case cases[] = {{"zero", 0, 0},
                          {"negative", -1, -1},
                          {"positive", 1234, 1234},
                          {"over range, north", 32701, 500000},
                          {"over range, south", -32701, -500000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PeriodicRun r(0.1f);
        r.rig.parse(readingFrame(c.reading));
        r.tick(statusFrame(r.flags));
        ASSERT_EQ(r.samples(), 1);
        EXPECT_EQ(r.rig.session.run().samples[0], c.stored);
    }
}

TEST(PeriodicSampling, TheSampleThatMakes12000ClosesItsFileAndTheRunGoesOn) {
    PeriodicRun r(0.1f);
    while (r.samples() < kFileSamples - 1) r.tick(readingFrame(1000));
    EXPECT_TRUE(r.rig.files.files.empty());
    EXPECT_EQ(r.rig.ui.text(DISPLAY_DATA_COUNT), std::to_string(kFileSamples - 1));
    r.rig.clock.time = {2024, 3, 3, 9, 25, 41};

    // The next read tick brings the reading that fills the file.
    while (r.told.written.empty() && r.samples() == kFileSamples - 1) r.tick(readingFrame(1000));
    ASSERT_EQ(r.told.written.size(), 1u);
    EXPECT_EQ(r.told.written[0].name, "C240303-0905-07.csv");
    EXPECT_EQ(r.told.written[0].samples, kFileSamples);
    ASSERT_FALSE(r.told.indexes.empty());
    EXPECT_EQ(r.told.indexes.back(), kFileSamples);
    EXPECT_NE(r.file("C240303-0905-07.csv").find("Data Counts:,12000,"), std::string::npos);
    EXPECT_EQ(r.told.started, (std::vector<std::string>{"R240303-0905-07.csv", "C240303-0925-41.csv"}));
    EXPECT_EQ(r.samples(), 0);
    EXPECT_TRUE(r.rig.session.recording());
    EXPECT_EQ(r.rig.ui.text(DISPLAY_DATA_COUNT), "0");
    EXPECT_EQ(r.rig.ui.text(DISPLAY_FILE_NAME), "C240303-0925-41.csv");

    r.rig.parse(readingFrame(4321));
    r.tick(statusFrame(r.flags));
    ASSERT_EQ(r.samples(), 1);
    EXPECT_EQ(r.rig.session.run().samples[0], 4321);
    EXPECT_EQ(r.told.indexes.back(), 1);
    EXPECT_EQ(r.rig.ui.text(DISPLAY_DATA_COUNT), "1");
}

TEST(PeriodicSampling, ASampleDuringAMeterErrorIsWrittenBeforeTheRunEnds) {
    PeriodicRun r(1.0f);
    for (int t = 0; t < 10; ++t) r.tick(readingFrame(100));
    for (int t = 0; t < 10; ++t) r.tick(readingFrame(200));
    ASSERT_EQ(r.samples(), 2);
    EXPECT_TRUE(r.rig.ui.dimmed(CHECK_TRIG_ONLY));

    const auto inError = statusFrame(r.flags, 3) + readingFrame(300);
    for (int t = 0; t < 9; ++t) r.tick(inError);
    ASSERT_TRUE(r.rig.session.meter().errorReported);
    EXPECT_TRUE(r.rig.session.recording()) << "the run waits for its next sample";
    r.tick(inError);

    EXPECT_FALSE(r.rig.session.recording());
    EXPECT_FALSE(r.rig.ui.dimmed(CHECK_TRIG_ONLY));
    EXPECT_EQ(r.rig.ui.text(CAPTION_RECORD_ACTION), "START");
    const std::string& csv = r.file("R240303-0905-07.csv");
    EXPECT_NE(csv.find("Data Counts:,3,"), std::string::npos) << csv;
    EXPECT_NE(csv.find(" 3, N , 30.0 ,"), std::string::npos) << csv;
}

}  // namespace
}  // namespace vx
