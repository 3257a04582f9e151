// Long runs with the clock and the tick driven here: four hours of a periodic
// run at 0.1 s against the simulated meter, and 30,000 trigger captures.
// Each file is checked as it is written and then dropped, so the test itself
// keeps no more than one file's worth of data.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "link/frame.h"
#include "meter_sim.h"
#include "tests/support/fakes.h"
#include "window/control_ids.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VX_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VX_ASAN 1
#endif

#ifdef VX_ASAN
// The sanitizer's runtime has it whichever compiler built the test.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace vx {
namespace {

using namespace std::chrono;
using TimePoint = sys_time<milliseconds>;

constexpr milliseconds kTick{100};
constexpr int kHeaderLines = 14;
// What the program may still hold on to late in a run that it did not early on.
constexpr long long kHeapSlackBytes = 4 * 1024;

// Bytes the program has allocated and not freed; unlike the resident set it
// does not move with the allocator's caches or the sanitizer's quarantine.
long long liveHeapBytes() {
#ifdef VX_ASAN
    return static_cast<long long>(__sanitizer_get_current_allocated_bytes());
#else
    return static_cast<long long>(mallinfo2().uordblks);
#endif
}

LocalTime localTime(TimePoint t) {
    const auto day = floor<days>(t);
    const year_month_day date{day};
    const hh_mm_ss time{floor<seconds>(t - day)};
    LocalTime local;
    local.year = static_cast<int>(date.year());
    local.month = static_cast<int>(static_cast<unsigned>(date.month()));
    local.day = static_cast<int>(static_cast<unsigned>(date.day()));
    local.hour = static_cast<int>(time.hours().count());
    local.minute = static_cast<int>(time.minutes().count());
    local.second = static_cast<int>(time.seconds().count());
    return local;
}

std::string fileName(char letter, const LocalTime& t) {
    char name[32];
    std::snprintf(name, sizeof name, "%c%02d%02d%02d-%02d%02d-%02d.csv", letter, t.year % 100, t.month, t.day, t.hour,
                  t.minute, t.second);
    return name;
}

std::string startTimeLine(const LocalTime& t) {
    char line[64];
    std::snprintf(line, sizeof line, "Start Time:,%d.%02d.%02d %02d:%02d,", t.year, t.month, t.day, t.hour, t.minute);
    return line;
}

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, ',');) out.push_back(trimmed(field));
    return out;
}

struct Sample {
    int number = 0;
    int32_t tenths = 0;  // DC x1: the reading as the meter counts it
    std::string mark;
};

// Header lines 6 and 8, which tell the kind of run.
struct KindLines {
    std::string recordCycle, measuredTime;
};

struct DataFile {
    std::string name;
    std::vector<std::string> header;
    std::vector<Sample> samples;
};

DataFile parseDataFile(const std::string& path, const std::string& text) {
    DataFile file;
    file.name = path.substr(path.rfind('/') + 1);
    size_t from = 0;
    for (size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1) {
        const std::string line = text.substr(from, end - from);
        if (file.header.size() < kHeaderLines) {
            file.header.push_back(line);
            continue;
        }
        const auto f = fields(line);
        if (f.size() < 5) {
            ADD_FAILURE() << "sample line with too few fields: " << line;
            continue;
        }
        const double mT = std::strtod(f[2].c_str(), nullptr) * (f[1] == "S" ? -1 : 1);
        file.samples.push_back({std::atoi(f[0].c_str()), static_cast<int32_t>(std::lround(mT * 10)), f[4]});
    }
    EXPECT_EQ(from, text.size()) << "the file ends in the middle of a line";
    return file;
}

// A fresh monitor whose clock and tick are stepped here, 0.1 s a tick.
class LongRunTest : public ::testing::Test {
protected:
    test::TestRig rig;
    TimePoint now = sys_days{2024y / December / 31} + 22h;
    long ticks = 0;
    std::vector<std::string> fileNames;  // of the files checked, in order

    // The tick count of the monitor starts at 0 in a fresh state: three ticks
    // of every five read the port.
    bool nextTickReads() const { return ticks % 5 % 2 == 0; }

    void tick() {
        rig.clock.time = localTime(now);
        rig.ui.tick();
        // The fakes log every port operation; that log is the test's, not the program's.
        rig.log.entries.clear();
        now += kTick;
        ++ticks;
    }

    bool fileWritten() const { return !rig.files.files.empty(); }

    // Checks the one file just written against its start time and the samples
    // expected in it, in order, then drops it.
    void checkFile(const LocalTime& start, std::deque<Sample>& expected, size_t samples,
                   const KindLines& kind) {
        ASSERT_EQ(rig.files.files.size(), 1u);
        const auto written = rig.files.files.begin();
        const DataFile file = parseDataFile(written->first, written->second);
        rig.files.files.clear();
        fileNames.push_back(file.name);
        SCOPED_TRACE(file.name);
        EXPECT_EQ(file.name, fileName('C', start));
        ASSERT_EQ(file.header.size(), static_cast<size_t>(kHeaderLines));
        EXPECT_EQ(file.header[2], startTimeLine(start));
        EXPECT_EQ(file.header[6], "Data Counts:," + std::to_string(samples) + ",");
        EXPECT_EQ(file.header[5], kind.recordCycle);
        EXPECT_EQ(file.header[7], kind.measuredTime);
        ASSERT_EQ(file.samples.size(), samples);
        ASSERT_GE(expected.size(), samples);
        for (size_t i = 0; i < samples; ++i) {
            const Sample& got = file.samples[i];
            if (got.number == static_cast<int>(i + 1) && got.tenths == expected[i].tenths &&
                got.mark == expected[i].mark)
                continue;
            ADD_FAILURE() << "sample line " << i + 1 << ": number " << got.number << ", value " << got.tenths
                          << ", mark '" << got.mark << "'; expected value " << expected[i].tenths << ", mark '"
                          << expected[i].mark << "'";
            break;
        }
        expected.erase(expected.begin(), expected.begin() + static_cast<long>(samples));
    }
};

// The simulated meter on the fake port: it sends what falls due by each tick
// and hears the commands the monitor wrote.
class SimulatedMeter {
public:
    explicit SimulatedMeter(test::TestRig& rig) : rig_(rig), sim_(counterOptions()) {}

    // Sends up to `ms` and returns the readings sent, in order.
    std::vector<int32_t> sendUntil(int64_t ms) {
        passCommands(ms);
        sim_.advanceTo(ms);
        const auto out = sim_.takeOutput();
        rig_.com.feed(out);
        std::vector<int32_t> readings;
        for (size_t p = 0; p + kMeterFrameLength <= out.size(); p += kMeterFrameLength)
            if ((out[p + 1] & ~FRAME_RANGE_BIT) == FRAME_READING)
                readings.push_back(static_cast<int16_t>(out[p + 2] << 8 | out[p + 3]));
        return readings;
    }

private:
    static sim::SimOptions counterOptions() {
        sim::SimOptions options;
        options.counter = true;
        return options;
    }
    void passCommands(int64_t ms) {
        for (; commandsSeen_ < rig_.com.writes.size(); ++commandsSeen_) {
            const auto& w = rig_.com.writes[commandsSeen_];
            sim_.receive(w.data(), w.size(), ms);
        }
    }

    test::TestRig& rig_;
    sim::MeterSim sim_;
    size_t commandsSeen_ = 0;
};

// At a 0.1 s cycle the monitor takes each reading a read tick has parsed
// once, in order, and nothing on a tick without one. Readings come every
// 0.1 s, read ticks 0.2, 0.2 and 0.1 s apart: this follows those rules tick
// by tick.
class PeriodicSamples {
public:
    void batch(const std::vector<int32_t>& readings) {
        waiting_.insert(waiting_.end(), readings.begin(), readings.end());
        latestBatch_ = readings.size();
    }
    // A run starts with the readings of the latest batch.
    void startRun() {
        while (waiting_.size() > latestBatch_) waiting_.pop_front();
    }
    std::vector<int32_t> takeAll() {
        std::vector<int32_t> all(waiting_.begin(), waiting_.end());
        waiting_.clear();
        return all;
    }

private:
    std::deque<int32_t> waiting_;
    size_t latestBatch_ = 0;
};

// Steps backwards, readings skipped and readings stored twice in a series of
// the counting meter's readings, which start again at 1 after 15000.
struct SeriesFaults {
    static constexpr int32_t kCounterTop = 15000;
    int backwards = 0, skipped = 0, repeated = 0;
    void add(int32_t previous, int32_t next) {
        const int32_t step = (next - previous + kCounterTop) % kCounterTop;
        if (step == 0) ++repeated;
        else if (step > kCounterTop / 2) ++backwards;
        else skipped += step - 1;
    }
};

TEST_F(LongRunTest, FourHoursAtATenthOfASecondFillTwelveFilesWithoutLosingASample) {
    constexpr int kFiles = 12;
    const KindLines periodic = {"Record Cycle:,0.1 [SEC],", "Measured Time:,20 [Min] 0 [Sec],"};
    SimulatedMeter meter(rig);
    PeriodicSamples model;
    std::deque<Sample> expected;
    std::vector<int32_t> pending;
    auto step = [&](bool recording) {
        const auto sent = meter.sendUntil(ticks * kTick.count());
        pending.insert(pending.end(), sent.begin(), sent.end());
        if (nextTickReads() && !pending.empty()) model.batch(pending), pending.clear();
        if (recording)
            for (int32_t reading : model.takeAll()) expected.push_back({0, reading, ""});
        tick();
    };

    // A second of readings; the meter reports itself on and ready.
    for (int i = 0; i < 10; ++i) step(false);
    ASSERT_TRUE(rig.ui.enterValue(NUM_RECORD_CYCLE, 0.1));
    ASSERT_TRUE(rig.ui.commit(SW_RECORD));
    model.startRun();
    const TimePoint runStart = now - kTick;  // the clock as the last tick left it
    SeriesFaults faults;
    std::optional<int32_t> previous;

    long long heapAfterSecondFile = 0;
    LocalTime start = localTime(runStart);
    for (int file = 0; file < kFiles; ++file) {
        // Each tick stores what it read: the file is full once its 12,000th reading came.
        for (int ticksInFile = 0; !fileWritten(); ++ticksInFile) {
            ASSERT_LT(ticksInFile, kFileSamples + 10) << "file " << file;
            step(true);
        }
        for (size_t i = 0; i < kFileSamples; ++i) {
            if (previous) faults.add(*previous, expected[i].tenths);
            previous = expected[i].tenths;
        }
        ASSERT_NO_FATAL_FAILURE(checkFile(start, expected, kFileSamples, periodic));
        // The next file begins at the tick that filled this one.
        start = rig.clock.time;
        if (file == 1) heapAfterSecondFile = liveHeapBytes();
    }
    EXPECT_LE(liveHeapBytes(), heapAfterSecondFile + kHeapSlackBytes);
    // A meter at the tick's own pace: every reading once, in order.
    EXPECT_EQ(faults.backwards, 0);
    EXPECT_EQ(faults.skipped, 0);
    EXPECT_EQ(faults.repeated, 0);

    // The run crossed midnight and the year: each file is named by its own start.
    EXPECT_EQ(fileNames[0], "C241231-2200-00.csv");
    EXPECT_EQ(fileNames[6], "C250101-0000-00.csv");
    EXPECT_EQ(fileNames[11], "C250101-0140-00.csv");
    EXPECT_EQ(rig.session.run().sampleCount, 0);
    ASSERT_TRUE(rig.ui.commit(SW_RECORD));
    EXPECT_FALSE(fileWritten()) << "a stop right after a change of file has nothing to write";
    EXPECT_TRUE(rig.ui.popups().empty());
}

TEST_F(LongRunTest, ThirtyThousandCapturesGoIntoFilesInOrder) {
    constexpr int kCaptures = 30000;
    const KindLines triggerOnly = {"Record Cycle:, Disable,", "Measured Time:,Random(Triger only),"};
    rig.com.feed(test::statusFrame(STATUS_POWER));
    tick();
    ASSERT_TRUE(rig.ui.toggleBox(CHECK_TRIG_ONLY));
    ASSERT_TRUE(rig.ui.commit(SW_RECORD));

    std::deque<Sample> expected;
    LocalTime fileStart = localTime(now - kTick);
    std::vector<long long> heapAfterFile;
    for (int32_t reading = 1; reading <= kCaptures; ++reading) {
        // Each capture takes a reading of its own, in the batch of the read tick before it.
        rig.com.feed(test::readingFrame(static_cast<int16_t>(reading)));
        if (!nextTickReads()) tick();
        tick();
        const LocalTime captureTime = localTime(now - kTick);
        rig.ui.rightClick();
        expected.push_back({0, reading, "T"});
        if (!fileWritten()) continue;
        ASSERT_EQ(reading % kFileSamples, 0) << "a file after capture " << reading;
        ASSERT_NO_FATAL_FAILURE(checkFile(fileStart, expected, kFileSamples, triggerOnly));
        fileStart = captureTime;
        heapAfterFile.push_back(liveHeapBytes());
    }
    ASSERT_EQ(heapAfterFile.size(), 2u);
    EXPECT_LE(heapAfterFile[1], heapAfterFile[0] + kHeapSlackBytes);

    ASSERT_TRUE(rig.ui.commit(SW_RECORD));
    ASSERT_NO_FATAL_FAILURE(checkFile(fileStart, expected, kCaptures - 2 * kFileSamples, triggerOnly));
    EXPECT_TRUE(rig.ui.popups().empty());
}

}  // namespace
}  // namespace vx
