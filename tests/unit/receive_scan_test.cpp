#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/command.h"
#include "link/frame.h"
#include "link/receive_scan.h"
#include "tests/support/fakes.h"
#include "tests/unit/meter_rig.h"

namespace vx::test {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr std::string_view kUntouched = "untouched";

Bytes badCheck(Bytes frame) {
    frame[4] ^= 0x01;
    return frame;
}

Bytes head(const Bytes& bytes, size_t n) { return Bytes(bytes.begin(), bytes.begin() + n); }

struct ScanCase {
    const char* name;
    bool meterOnBefore;
    Bytes batch;
    uint8_t powerAfter;
    std::vector<int32_t> stored;  // the readings queued for sampling after the batch
    std::string shown;            // DISPLAY_READING after the batch
    uint32_t valid, badCheck;     // frames the scan counted
};

std::vector<ScanCase> scanCases() {
    const Bytes frameOf300 = readingFrame(300);
    return {
        {"status then two readings", false, statusFrame(0x01) + readingFrame(1234) + readingFrame(-5), 1,
         {1234, -5}, "0.5", 3, 0},
        {"reading before the first status ignored", false,
         readingFrame(100) + statusFrame(0x01) + readingFrame(200), 1, {200}, "20.0", 3, 0},
        {"leading tail bytes skipped", true, Bytes{0x04, 0xD2, 0x85} + frameOf300, 1, {300}, "30.0", 1, 0},
        {"stray 0x02 loses the frame behind it", true, Bytes{0x02, 0x11} + frameOf300, 1, {},
         std::string(kUntouched), 0, 1},
        {"bad check then good frame", true, badCheck(readingFrame(100)) + readingFrame(200), 1, {200}, "20.0", 1, 1},
        {"unknown type ignored", true, meterFrame(0xA3, 0x00, 0x05) + readingFrame(200), 1, {200}, "20.0", 1, 0},
        {"no start byte", true, Bytes{0x10, 0x20, 0x30, 0xA2, 0x05}, 1, {}, std::string(kUntouched), 0, 0},
        {"lone start byte", true, Bytes{0x02}, 1, {}, std::string(kUntouched), 0, 0},
        {"a full batch of start bytes", true, Bytes(kBatchMax, kStartByte), 1, {}, std::string(kUntouched), 0, 51},
        {"frame cut at the end", true, readingFrame(100) + head(readingFrame(200), 3), 1, {100}, "10.0", 1, 0},
        {"meter off then readings", true, statusFrame(0x00) + readingFrame(100), 0, {}, " ", 1, 0},
        {"0xAA in DC as 0xA2", true, readingFrame(1234, true), 1, {1234}, "123.4", 1, 0},
        {"bytes 80 00 are -32768", true, meterFrame(FRAME_READING, 0x80, 0x00), 1, {-500000}, "-----", 1, 0},
    };
}

TEST(ReceiveScan, HandlesFramesInArrivalOrderCountsThemAndSkipsTheRest) {
    for (const auto& c : scanCases()) {
        SCOPED_TRACE(c.name);
        TestRig rig;
        if (c.meterOnBefore) rig.parse(statusFrame(onFlags()));
        rig.ui.setValue(DISPLAY_READING, kUntouched);
        const FrameCounts before = rig.session.link.frames;
        rig.parse(c.batch);
        EXPECT_EQ(rig.session.link.frames.valid - before.valid, c.valid);
        EXPECT_EQ(rig.session.link.frames.badCheck - before.badCheck, c.badCheck);
        EXPECT_EQ(rig.session.meter.poweredOn, c.powerAfter);
        EXPECT_EQ(queued(rig.session.readings), c.stored);
        EXPECT_EQ(rig.ui.text(DISPLAY_READING), c.shown);
    }
}

TEST(ReceiveScan, NeverReadsPastTheBatch) {
    TestRig rig;
    rig.parse(statusFrame(onFlags()));
    // A whole frame lies in the batch buffer, but the batch ends two bytes into it.
    const Bytes leftover = readingFrame(100) + readingFrame(200);
    for (size_t i = 0; i < leftover.size(); ++i) rig.session.link.batch[i] = leftover[i];
    rig.session.link.batchLength = 7;
    rig.session.parseBatch();
    EXPECT_EQ(rig.session.readings.inBatch, 1);
    EXPECT_EQ(rig.session.readings.latest, 100);
    // The start of the cut frame waits at the head of the batch for the rest.
    EXPECT_EQ(rig.session.link.carried, 2);
    EXPECT_EQ(rig.session.link.batch[0], kStartByte);
}

TEST(CommandFrame, EachCodeGoesOutWithItsCheckByte) {
    const std::vector<std::pair<uint8_t, Bytes>> frames = {
        {CMD_POWER, {0x02, 0xC1, 0x3C}}, {CMD_HOLD, {0x02, 0xC2, 0x3B}}, {CMD_ZERO, {0x02, 0xC3, 0x3A}},
        {CMD_MODE, {0x02, 0xC4, 0x39}},  {CMD_AUTO_OFF, {0x02, 0xC5, 0x38}},
    };
    for (const auto& [code, frame] : frames) {
        SCOPED_TRACE(code);
        TestRig rig;
        send_command(rig.session.link, rig.com, code);
        EXPECT_EQ(rig.com.written(), frame);
        EXPECT_EQ(rig.session.link.sendGuardTicks, 2);
    }
}

}  // namespace
}  // namespace vx::test
