// Minutes of the simulated meter through a noisy line into the monitor, the
// tick driven in-process: the display never shows a value the meter did not send.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "link/frame.h"
#include "meter_sim.h"
#include "tests/support/fakes.h"
#include "tests/unit/meter_rig.h"

namespace vx::test {
namespace {

constexpr int64_t kTickMs = 100;
constexpr int64_t kRunMs = 5 * 60 * 1000;
constexpr int64_t kModeKeyEveryMs = 20 * 1000;

std::string oneDecimal(int counts) { return std::to_string(counts / 10) + '.' + std::to_string(counts % 10); }

std::string twoDecimals(int counts) {
    const int hundredths = counts % 100;
    return std::to_string(counts / 100) + '.' + std::to_string(hundredths / 10) + std::to_string(hundredths % 10);
}

// Replaces one byte in ten by another, never two within one frame's length:
// two changes that cancel out in the check byte would make a frame that no
// receiver can tell from a good one.
class LineNoise {
public:
    void apply(std::vector<uint8_t>& bytes) {
        for (uint8_t& b : bytes) {
            ++bytes_;
            // One in six outside the quiet stretch after a hit gives one in ten overall.
            if (++sinceHit_ < kMeterFrameLength || random_() % 6 != 0) continue;
            b = static_cast<uint8_t>(b + 1 + random_() % 255);
            sinceHit_ = 0;
            ++hits_;
        }
    }
    double share() const { return bytes_ ? static_cast<double>(hits_) / static_cast<double>(bytes_) : 0.0; }

private:
    std::mt19937 random_{20240303};
    int sinceHit_ = kMeterFrameLength;
    long bytes_ = 0, hits_ = 0;
};

struct NoisyLine {
    const char* name;
    bool corrupt;     // one byte in ten replaced
    int strayEvery;   // a lone 0x02 in front of every n-th frame; 0: none
    // So much noise that a stretch of the watchdog's length may bring no
    // valid frame at all: then the link is given up, as on a wrong device.
    bool mayLoseLink;
};

// The meter model on one end, the monitor core with the fake window and port
// on the other, stepped a tick at a time.
class NoisyRun {
public:
    explicit NoisyRun(const NoisyLine& line) : line_(line), meter_(options(line)) {}

    void tick() {
        now_ += kTickMs;
        meter_.advanceTo(now_);
        std::vector<uint8_t> bytes = meter_.takeOutput();
        noteSentReadings(bytes);
        if (line_.corrupt) noise_.apply(bytes);
        rig.com.feed(bytes);
        rig.ui.tick();
        checkDisplay();
        for (const auto& frame : rig.com.writes) meter_.receive(frame.data(), frame.size(), now_);
        rig.com.writes.clear();
    }
    int64_t now() const { return now_; }
    double noiseShare() const { return noise_.share(); }

    TestRig rig;
    std::set<std::string> shownValues;
    std::vector<std::string> strangers;  // "at ms: text" of every text no reading could give

private:
    static sim::SimOptions options(const NoisyLine& line) {
        sim::SimOptions o;  // the moving magnet, DC x1 first
        o.strayEvery = {line.strayEvery, 0};
        return o;
    }
    // The meter's own frames, before the line touches them; its strays are lone bytes.
    void noteSentReadings(const std::vector<uint8_t>& bytes) {
        for (size_t p = 0; p < bytes.size();) {
            const bool frame = p + kMeterFrameLength <= bytes.size() && bytes[p] == kStartByte &&
                               check_byte(&bytes[p], 4) == bytes[p + 4];
            if (!frame) {
                ++p;
                continue;
            }
            if ((bytes[p + 1] & ~FRAME_RANGE_BIT) == FRAME_READING) {
                const int counts = std::abs(static_cast<int16_t>(bytes[p + 2] << 8 | bytes[p + 3]));
                meterTexts_.insert(oneDecimal(counts));
                meterTexts_.insert(twoDecimals(counts));
            }
            p += kMeterFrameLength;
        }
    }
    void checkDisplay() {
        const std::string& text = rig.ui.text(DISPLAY_READING);
        if (kNoValueTexts.count(text)) return;
        if (meterTexts_.count(text)) shownValues.insert(text);
        else strangers.push_back(std::to_string(now_) + " ms: '" + text + "'");
    }

    // Blank, loading blink and over range: they show no value.
    inline static const std::set<std::string> kNoValueTexts = {" ", "     ", "-----"};
    NoisyLine line_;
    sim::MeterSim meter_;
    LineNoise noise_;
    int64_t now_ = 0;
    std::set<std::string> meterTexts_;
};

bool hasDecimals(const std::set<std::string>& texts, size_t decimals) {
    for (const auto& t : texts)
        if (t.size() - t.find('.') - 1 == decimals) return true;
    return false;
}

TEST(FaultNoise, MinutesOfANoisyLineShowOnlyWhatTheMeterSent) {
    const NoisyLine lines[] = {
        {"10 % of the bytes corrupted", true, 0, false},
        {"a stray 0x02 in front of every second frame", false, 2, false},
        {"both at once", true, 3, true},
    };
    for (const auto& line : lines) {
        SCOPED_TRACE(line.name);
        NoisyRun run(line);
        while (run.now() < kRunMs && run.rig.session.linkLoss().empty()) {
            run.tick();
            // MODE now and then, so that every mode's readings go through the noise.
            if (run.now() % kModeKeyEveryMs == 0) run.rig.ui.commit(SW_MODE);
        }

        EXPECT_TRUE(run.strangers.empty()) << run.strangers.size() << " texts no reading gives, first "
                                           << run.strangers.front();
        if (line.corrupt) {
            EXPECT_NEAR(run.noiseShare(), 0.10, 0.005);
        }
        const bool lost = !run.rig.session.linkLoss().empty();
        if (lost) {
            EXPECT_TRUE(line.mayLoseLink) << "lost at " << run.now() << " ms";
            EXPECT_EQ(run.rig.session.linkLoss(), "no valid frame");
            EXPECT_GT(run.shownValues.size(), 20u);
            continue;
        }
        // The readings got through, in DC x1 and in the two-decimal modes.
        EXPECT_GT(run.shownValues.size(), 200u);
        EXPECT_TRUE(hasDecimals(run.shownValues, 1));
        EXPECT_TRUE(hasDecimals(run.shownValues, 2));
        // Valid frames among the noise kept the link alive all along.
        EXPECT_TRUE(run.rig.ui.popups().empty());
        EXPECT_TRUE(run.rig.ui.timerEnabled());
    }
}

// What the noise brought to light, without noise: the meter's own MODE key
// from AC to DC x1 reports the new mode after the batch's last AC reading,
// whose x1-range value is held ten times over.
TEST(FaultNoise, ModeReportedAfterTheLastReadingKeepsThatReadingsScale) {
    TestRig rig;
    rig.receive(statusFrame(onFlags(MODE_AC_X1)) + readingFrame(676, true));
    ASSERT_EQ(rig.ui.text(DISPLAY_READING), "67.6");

    rig.receive(readingFrame(677, true) + statusFrame(onFlags(MODE_DC_X1)));

    EXPECT_EQ(rig.ui.text(DISPLAY_READING), "67.7");
}

}  // namespace
}  // namespace vx::test
