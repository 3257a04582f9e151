/*
 * Runs byte batches through the receive scan and checks which frames it accepts, counts, drops or
 * carries over, and what that does to the power state, the sample queue and the display. A table
 * covers single batches on a fresh rig, one test follows a frame cut between two batches, and the
 * last looks the other way, at the bytes of the commands sent to the meter.
 */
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

// What the display shows before each batch of a meter that was on.
constexpr std::string_view kShownBefore = "7.7";
// The same reading as kShownBefore, in counts: 77 in the default mode shows as 7.7.
constexpr int32_t kReadingBefore = 77;

// Flips one bit of the fifth and last byte, the check byte, so type and value stay intact. The
// frame must have at least five bytes.
Bytes badCheck(Bytes frame) {
    frame[4] ^= 0x01;
    return frame;
}

// n must not exceed the size of the input, as the end iterator is not checked.
Bytes head(const Bytes& bytes, size_t n) { return Bytes(bytes.begin(), bytes.begin() + n); }

struct ScanCase {
    const char* name;
    // When set, the rig first gets a status and a reading of 77, so a batch that should change
    // nothing is told from one that cleared the display or queue.
    bool meterOnBefore;
    Bytes batch;
    bool powerAfter;
    // Holds only what the batch adds; the test puts the earlier 77 in front where there was one.
    std::vector<int32_t> stored;  // the readings queued for sampling after the batch
    std::string shown;            // DISPLAY_READING after the batch
    // A reading ignored before the first status still counts as valid, while a frame of unknown
    // type counts as neither. Behind a status that says off, the rest of the batch is not counted.
    uint32_t valid, badCheck;     // frames the scan counted
};

// A frame with a bad check uses up its five bytes: a stray start byte swallows the front of the
// real frame behind it, and a batch full of start bytes gives 51 bad checks rather than one for
// each byte.
std::vector<ScanCase> scanCases() {
    const Bytes frameOf300 = readingFrame(300);
    return {
        {"status then two readings", false, statusFrame(0x01) + readingFrame(1234) + readingFrame(-5), true,
         {1234, -5}, "0.5", 3, 0},
        {"reading before the first status ignored", false,
         readingFrame(100) + statusFrame(0x01) + readingFrame(200), true, {200}, "20.0", 3, 0},
        {"leading tail bytes skipped", true, Bytes{0x04, 0xD2, 0x85} + frameOf300, true, {300}, "30.0", 1, 0},
        {"stray 0x02 loses the frame behind it", true, Bytes{0x02, 0x11} + frameOf300, true, {},
         std::string(kShownBefore), 0, 1},
        {"bad check then good frame", true, badCheck(readingFrame(100)) + readingFrame(200), true, {200}, "20.0", 1, 1},
        {"unknown type ignored", true, meterFrame(0xA3, 0x00, 0x05) + readingFrame(200), true, {200}, "20.0", 1, 0},
        {"no start byte", true, Bytes{0x10, 0x20, 0x30, 0xA2, 0x05}, true, {}, std::string(kShownBefore), 0, 0},
        {"lone start byte", true, Bytes{0x02}, true, {}, std::string(kShownBefore), 0, 0},
        {"a full batch of start bytes", true, Bytes(kBatchMax, kStartByte), true, {}, std::string(kShownBefore), 0, 51},
        {"frame cut at the end", true, readingFrame(100) + head(readingFrame(200), 3), true, {100}, "10.0", 1, 0},
        {"meter off then readings", true, statusFrame(0x00) + readingFrame(100), false, {}, " ", 1, 0},
        {"0xAA in DC as 0xA2", true, readingFrame(1234, true), true, {1234}, "123.4", 1, 0},
        {"bytes 80 00 are -32768", true, meterFrame(FRAME_READING, 0x80, 0x00), true, {-500000}, "-----", 1, 0},
    };
}

TEST(ReceiveScan, HandlesFramesInArrivalOrderCountsThemAndSkipsTheRest) {
    for (const auto& c : scanCases()) {
        SCOPED_TRACE(c.name);
        TestRig rig;
        std::vector<int32_t> stored;
        if (c.meterOnBefore) {
            rig.parse(statusFrame(onFlags()) + readingFrame(kReadingBefore));
            ASSERT_EQ(rig.ui.text(DISPLAY_READING), kShownBefore);
            stored.push_back(kReadingBefore);
        }
        stored.insert(stored.end(), c.stored.begin(), c.stored.end());
        // The counters run on through the rig's life, so the two frames of the setup have to be
        // taken off.
        const FrameCounts before = rig.session.link().frames;
        rig.parse(c.batch);
        EXPECT_EQ(rig.session.link().frames.valid - before.valid, c.valid);
        EXPECT_EQ(rig.session.link().frames.badCheck - before.badCheck, c.badCheck);
        EXPECT_EQ(rig.session.meter().poweredOn, c.powerAfter);
        EXPECT_EQ(queued(rig.session.readings()), stored);
        EXPECT_EQ(rig.ui.text(DISPLAY_READING), c.shown);
    }
}

TEST(ReceiveScan, NeverReadsPastTheBatchAndCarriesACutFrame) {
    TestRig rig;
    rig.parse(statusFrame(onFlags()));
    // Two whole frames lie in memory, but the batch ends two bytes into the second.
    const Bytes frames = readingFrame(100) + readingFrame(200);
    // Seven bytes are the five of the first frame and two of the second.
    rig.session.parseBatch(frames.data(), 7);
    EXPECT_EQ(rig.session.readings().inBatch, 1);
    EXPECT_EQ(rig.session.readings().shown.counts, 100);
    // The start of the cut frame waits at the head of the batch for the rest.
    EXPECT_EQ(rig.session.link().carried, 2);
    EXPECT_EQ(rig.session.link().batch[0], kStartByte);

    // The missing three bytes complete the carried two. inBatch is 1 again because it counts
    // afresh for each batch.
    rig.session.parseBatch(frames.data() + 7, 3);
    EXPECT_EQ(rig.session.readings().inBatch, 1);
    EXPECT_EQ(rig.session.readings().shown.counts, 200);
    EXPECT_EQ(rig.session.link().carried, 0);
}

// Code and check byte add up to 0xFD in each row, for example 0xC1 + 0x3C; with the start byte
// 0x02 the sum is 0xFF.
TEST(CommandFrame, EachCodeGoesOutWithItsCheckByte) {
    const std::vector<std::pair<uint8_t, Bytes>> frames = {
        {CMD_POWER, {0x02, 0xC1, 0x3C}}, {CMD_HOLD, {0x02, 0xC2, 0x3B}}, {CMD_ZERO, {0x02, 0xC3, 0x3A}},
        {CMD_MODE, {0x02, 0xC4, 0x39}},  {CMD_AUTO_OFF, {0x02, 0xC5, 0x38}},
    };
    for (const auto& [code, frame] : frames) {
        SCOPED_TRACE(code);
        LinkState link;
        FakeSerial port;
        send_command(link, port, code);
        EXPECT_EQ(port.written(), frame);
        // Sending also arms the guard, which the recorder tests use to notice that a command went
        // out.
        EXPECT_EQ(link.sendGuardTicks, 2);
    }
}

}  // namespace
}  // namespace vx::test
