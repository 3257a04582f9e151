/*
 * Switches on one fault of the simulated meter at a time and checks what then leaves it. Each test
 * sets a fault in the options, lets the run advance to a time in milliseconds, and looks at the
 * recorded frames, raw chunks or the simulator's state. Most use a constant field, so that
 * readings are predictable and an odd byte can only come from the fault.
 */
#include <gtest/gtest.h>

#include "sim_run.h"

namespace vx::sim::test {
namespace {

SimOptions fixed100() {
    SimOptions o;
    o.fixedMilliTesla = 100.0;
    return o;
}

TEST(SimFaults, ErrorCodeFromItsTimeOnReportedAtOnce) {
    SimOptions o = fixed100();
    // Code 7 from 1550 ms on. That lies between two half-second reports, so a status at exactly
    // 1550 shows that the change itself was reported.
    o.errorCode = {7, 1550};
    SimRun run(o);
    run.until(3000);
    for (const auto& s : run.statuses()) EXPECT_EQ(s.d2, s.atMs < 1550 ? 0 : 7) << s.atMs;
    EXPECT_EQ(run.statuses(1501).at(0).atMs, 1550);
}

TEST(SimFaults, BadCheckByteOnEveryNthFrameFromItsTime) {
    SimOptions o = fixed100();
    o.badCheckEvery = {3, 500};
    SimRun run(o);
    run.until(2000);
    int counted = 0;
    for (const auto& f : run.frames) {
        // The short circuit leaves frames before 500 ms uncounted, so the first bad one is the
        // third frame from then on.
        bool due = f.atMs >= 500 && ++counted % 3 == 0;
        EXPECT_EQ(f.checkOk, !due) << f.atMs;
    }
    EXPECT_GT(counted, 15);
}

TEST(SimFaults, StrayStartByteInFrontOfEveryNthFrame) {
    SimOptions o = fixed100();  // no 0x02 inside its frames
    o.strayEvery = {2, 0};
    SimRun run(o);
    run.until(1000);
    std::vector<uint8_t> wire;
    for (const auto& [at, bytes] : run.chunks) wire.insert(wire.end(), bytes.begin(), bytes.end());
    int frames = 0, strays = 0;
    for (size_t p = 0; p < wire.size();) {
        // Two start bytes in a row mark a stray, which holds only because these frames contain no
        // second 0x02.
        bool stray = wire[p] == kStartByte && p + 1 < wire.size() && wire[p + 1] == kStartByte;
        if (stray) {
            // Whole frames passed so far: 1 before frame 2, 3 before frame 4, hence odd.
            EXPECT_EQ(frames % 2, 1) << "stray before frame " << frames + 1;
            ++strays, ++p;
            continue;
        }
        ASSERT_LE(p + kMeterFrameLength, wire.size());
        EXPECT_EQ(check_byte(&wire[p], 4), wire[p + 4]);
        ++frames, p += kMeterFrameLength;
    }
    EXPECT_EQ(strays, frames / 2);
    EXPECT_GT(frames, 10);
}

TEST(SimFaults, BurstOfWholeFramesLongerThanABatch) {
    SimOptions o = fixed100();
    o.burstBytes = {300, 2000};
    SimRun run(o);
    run.until(3000);
    for (const auto& [at, bytes] : run.chunks) {
        SCOPED_TRACE(at);
        // Checks both directions: the chunk at 2000 must be large, and no other may be.
        EXPECT_EQ(bytes.size() >= 300, at == 2000);
    }
    int burstReadings = 0;
    for (const auto& r : run.readings(2000))
        if (r.atMs == 2000) {
            EXPECT_TRUE(r.checkOk);
            EXPECT_EQ(r.reading(), 1000);
            ++burstReadings;
        }
    // The regular reading plus 300 bytes in frames of 5.
    EXPECT_EQ(burstReadings, 1 + 60);
}

TEST(SimFaults, SilentSendsNothingButStillHearsCommands) {
    SimOptions o = fixed100();
    o.silentAtMs = 1000;
    SimRun run(o);
    run.until(1500);
    run.press(CMD_HOLD);
    run.until(3000);
    // The reading due at 1000 is already withheld, so the last chunk is that of 900.
    EXPECT_EQ(run.chunks.back().first, 900);
    EXPECT_TRUE(run.sim.holding());
    EXPECT_EQ(run.sim.takeCommands().size(), 1u);
}

TEST(SimFaults, VanishesAtItsTime) {
    SimOptions o;
    o.vanishAtMs = 1500;
    SimRun run(o);
    run.until(1499);
    EXPECT_FALSE(run.sim.vanished());
    run.until(1500);
    EXPECT_TRUE(run.sim.vanished());
}

}  // namespace
}  // namespace vx::sim::test
