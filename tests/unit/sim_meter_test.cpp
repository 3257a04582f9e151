/*
 * Drives the simulated meter through its keys and checks what it reports and when. Each run
 * advances in simulated milliseconds; a key pressed between two steps takes effect at the current
 * time, and the tests then read the statuses and readings recorded from a given time on. The last
 * test goes without the run helper and hands raw command bytes to the simulator, to check how they
 * are split into frames and logged.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "command_log.h"
#include "sim_run.h"

namespace vx::sim::test {
namespace {

// With the counter, the value of a reading tells its place in the sequence, so a frozen or skipped
// reading can be seen.
SimOptions counting(bool on = true) {
    SimOptions o;
    o.counter = true;
    o.startOn = on;
    return o;
}

SimOptions fixed(double milliTesla) {
    SimOptions o;
    o.fixedMilliTesla = milliTesla;
    return o;
}

TEST(SimCadence, ReadingsTenTimesASecondStatusAtLeastEveryHalfSecond) {
    SimRun run;  // the moving magnet: the over-range bit changes now and then
    run.until(20000);
    auto readings = run.readings();
    // Both ends count: 0, 100 and so on up to 20000 make 201 readings.
    ASSERT_EQ(readings.size(), 201u);
    for (size_t i = 0; i < readings.size(); ++i) EXPECT_EQ(readings[i].atMs, int64_t(i) * 100);
    auto statuses = run.statuses();
    EXPECT_EQ(statuses.front().atMs, 0);
    int64_t longestGap = 0;
    for (size_t i = 1; i < statuses.size(); ++i)
        longestGap = std::max(longestGap, statuses[i].atMs - statuses[i - 1].atMs);
    EXPECT_EQ(longestGap, 500);
    // The half-second reports alone would be 41, from 0 to 20000, so anything above that is an
    // extra report for a changed bit.
    EXPECT_GT(statuses.size(), 41u) << "no status for a change of the over-range bit";
    for (const auto& f : run.frames) EXPECT_TRUE(f.checkOk);
}

TEST(SimPower, OnLoadsForTwoSecondsWithoutReadingsAndOffStopsThem) {
    SimRun run(counting(false));
    run.until(1200);
    EXPECT_TRUE(run.readings().empty());
    for (const auto& s : run.statuses()) EXPECT_EQ(s.d1, 0x00);

    run.press(CMD_POWER);
    // 1200 is off the half-second grid, so the single status found there comes from the key.
    ASSERT_EQ(run.statuses(1200).size(), 1u) << "the change is reported at once";
    EXPECT_EQ(run.statuses(1200)[0].d1, STATUS_POWER | STATUS_LOADING);
    run.until(3199);
    EXPECT_TRUE(run.readings().empty());
    EXPECT_TRUE(run.sim.loading());
    // Power came at 1200, so loading ends exactly 2000 ms later. At 3199 it still lasts; at 3200
    // the ready status and the first reading go out together.
    run.until(3200);
    EXPECT_FALSE(run.sim.loading());
    EXPECT_EQ(run.statuses(3200).at(0).d1, STATUS_POWER);
    EXPECT_EQ(run.readings().at(0).atMs, 3200);

    run.until(3500);
    run.press(CMD_POWER);
    EXPECT_EQ(run.statuses(3500).back().d1, 0x00);
    run.until(5000);
    // Starts at 3501 because the reading due at 3500 was sent before the key was pressed.
    EXPECT_TRUE(run.readings(3501).empty());
}

TEST(SimHold, FreezesTheReadingAndRefusesMode) {
    SimRun run(counting());
    run.until(450);
    run.press(CMD_HOLD);
    EXPECT_EQ(run.statuses(450).at(0).d1, STATUS_POWER | STATUS_HOLD);
    run.until(1000);
    // The counter starts at 1, so the reading at 400 was 5. Hold keeps sending it at the usual
    // pace.
    for (const auto& r : run.readings(500)) EXPECT_EQ(r.reading(), 5);

    size_t sent = run.frames.size();
    run.press(CMD_MODE);
    EXPECT_EQ(run.sim.mode(), MeterMode::DcX1);
    EXPECT_EQ(run.frames.size(), sent) << "a refused key changes nothing to report";

    run.press(CMD_HOLD);
    EXPECT_EQ(run.statuses().back().d1, STATUS_POWER);
    run.until(1200);
    // The count goes on with 6: hold stops the counter too, and does not just hide its progress.
    EXPECT_EQ(run.readings(1100).at(0).reading(), 6);
}

TEST(SimMode, StepsDcX1DcX10AcAndBack) {
    SimRun run(fixed(-12.34));
    struct Step {
        MeterMode mode;
        uint8_t statusMode, type;
        int16_t counts;
    };
    // One field of -12.34 mT seen in each mode: -123 in tenths, -1234 in hundredths, and 1234 in
    // AC, which has no sign. The fourth row checks that the modes wrap around.
    const Step steps[] = {
        {MeterMode::DcX1, 0, 0xAA, -123},
        {MeterMode::DcX10, 1, 0xA2, -1234},
        {MeterMode::Ac, 3, 0xA2, 1234},
        {MeterMode::DcX1, 0, 0xAA, -123},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        if (i > 0) run.press(CMD_MODE);
        // Begins just after the key, so the reading sent before it in the old mode is not picked
        // up. The window of 100 ms holds one reading.
        int64_t from = run.now + 1;
        run.until(from + 99);
        EXPECT_EQ(run.sim.mode(), steps[i].mode);
        EXPECT_EQ(modeBits(run.sim.statusFlags()), steps[i].statusMode);
        auto r = run.readings(from).at(0);
        EXPECT_EQ(r.type, steps[i].type);
        EXPECT_EQ(r.reading(), steps[i].counts);
    }
}

TEST(SimZero, ZeroesAtTheCurrentField) {
    SimRun run(fixed(100.0));
    run.until(100);
    EXPECT_EQ(run.readings().back().reading(), 1000);
    run.press(CMD_ZERO);
    run.until(300);
    EXPECT_EQ(run.readings(101).back().reading(), 0);
}

TEST(SimAutoOff, ToggleFlipsBitFourOnlyWhileOnAndReady) {
    SimRun run(counting(false));
    // The meter is off, so these two keys must leave no bits behind; the flags after power-on show
    // that.
    run.press(CMD_AUTO_OFF);
    run.press(CMD_HOLD);
    run.press(CMD_POWER);
    run.press(CMD_AUTO_OFF);  // loading: ignored like every other key
    EXPECT_EQ(run.sim.statusFlags(), STATUS_POWER | STATUS_LOADING);
    run.until(2000);
    run.press(CMD_AUTO_OFF);
    // The ready status goes out at 2000 as well, so the last one is taken, which answers the key.
    EXPECT_EQ(run.statuses(2000).back().d1, STATUS_POWER | STATUS_AUTO_OFF_DISABLED);
    run.press(CMD_AUTO_OFF);
    EXPECT_EQ(run.statuses(2000).back().d1, STATUS_POWER);
}

TEST(SimOverRange, BeyondTheRangeSetsTheStatusBitAndSaturates) {
    SimRun run(fixed(3500.0));
    run.until(10);
    // 3500 mT would be 35000 counts, more than 16 bits can hold, so the reading stops at 32767.
    EXPECT_EQ(run.readings().at(0).reading(), 32767);
    EXPECT_EQ(run.statuses().at(0).d1, STATUS_POWER | STATUS_OVER_RANGE);
}

TEST(SimCommands, LogsEveryFrameAsReceivedEvenSplitAcrossReads) {
    MeterSim sim(SimOptions{});
    const uint8_t first[] = {0x02, 0xC1};
    const uint8_t rest[] = {0x3C, 0x02, 0xC1, 0x3D, 0x02, 0xB0, 0x4D, 0x55};
    sim.receive(first, sizeof first, 1000);
    // The frame still lacks its check byte, so nothing is logged yet. Once complete, it carries
    // the time of the read that finished it, 12345, not 1000.
    EXPECT_TRUE(sim.takeCommands().empty());
    sim.receive(rest, sizeof rest, 12345);
    auto log = sim.takeCommands();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(commandLogLine(log[0]), "    12.345  02 C1 3C  POWER");
    EXPECT_EQ(commandLogLine(log[1]), "    12.345  02 C1 3D  bad check byte");
    // 4D is the right check byte for 02 B0, so this frame fails on its command and not on its
    // check.
    EXPECT_EQ(commandLogLine(log[2]), "    12.345  02 B0 4D  unknown command");
    EXPECT_EQ(commandLogLine(log[3]), "    12.345  55  stray byte");
    // The meter starts on and one POWER turns it off. Had the frame with the bad check byte acted
    // as well, it would be on again.
    EXPECT_FALSE(sim.on()) << "only the good POWER frame acts";
}

}  // namespace
}  // namespace vx::sim::test
