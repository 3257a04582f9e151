/*
 * Checks the simulator's building blocks as plain functions, without running a meter: the bytes of
 * a frame, the conversion of a field into a reading, and the field of the moving magnet over one
 * cycle. The magnet test passes its field through the same conversion, to see that both AC ranges
 * occur.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "magnet_signal.h"
#include "meter_frames.h"
#include "meter_sim.h"

namespace vx::sim {
namespace {

TEST(SimFrames, EncodedWithTheirCheckBytes) {
    // The check byte is the complement of the low byte of the sum: 02 + A1 + 01 + 00 is A4, which
    // gives 5B.
    EXPECT_EQ(statusFrame(0x01, 0), (MeterFrame{0x02, 0xA1, 0x01, 0x00, 0x5B}));
    EXPECT_EQ(statusFrame(0x00, 0), (MeterFrame{0x02, 0xA1, 0x00, 0x00, 0x5C}));
    EXPECT_EQ(readingFrame(0xA2, 1234), (MeterFrame{0x02, 0xA2, 0x04, 0xD2, 0x85}));
    // Counts travel as 16-bit two's complement, high byte first: -1234 is FB 2E.
    EXPECT_EQ(readingFrame(0xA2, -1234), (MeterFrame{0x02, 0xA2, 0xFB, 0x2E, 0x32}));
}

TEST(SimFrames, ReadingTypeCountsAndOverRangeByModeAndField) {
    struct Case {
        const char* name;
        MeterMode mode;
        double mT;
        Reading expected;
    };
    // Type AA counts in 0.1 mT and A2 in 0.01 mT. DC is over beyond 32700 counts, before the
    // 16-bit limit, so 32701 is still sent as it is, while -40000 saturates to -32768. AC drops
    // the sign and leaves the fine range above 15000 counts: 150.01 mT becomes 1500 of type AA.
    const Case cases[] = {
        {"dc x1 N", MeterMode::DcX1, 123.4, {0xAA, 1234, false}},
        {"dc x1 S", MeterMode::DcX1, -123.4, {0xAA, -1234, false}},
        {"dc x1 at the limit", MeterMode::DcX1, 3270.0, {0xAA, 32700, false}},
        {"dc x1 just over", MeterMode::DcX1, 3270.1, {0xAA, 32701, true}},
        {"dc x1 far over S", MeterMode::DcX1, -4000.0, {0xAA, -32768, true}},
        {"dc x10", MeterMode::DcX10, 12.34, {0xA2, 1234, false}},
        {"dc x10 over", MeterMode::DcX10, -327.01, {0xA2, -32701, true}},
        {"ac small is x10 range", MeterMode::Ac, -12.34, {0xA2, 1234, false}},
        {"ac top of x10 range", MeterMode::Ac, 150.0, {0xA2, 15000, false}},
        {"ac above is x1 range", MeterMode::Ac, 150.01, {0xAA, 1500, false}},
        {"ac top of x1 range", MeterMode::Ac, -1500.0, {0xAA, 15000, false}},
        {"ac over", MeterMode::Ac, 1500.1, {0xAA, 15001, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reading r = readingFor(c.mode, c.mT);
        EXPECT_EQ(r.type, c.expected.type);
        EXPECT_EQ(r.counts, c.expected.counts);
        EXPECT_EQ(r.over, c.expected.over);
    }
}

// What the moving magnet gives the meter over one cycle, read at the reading cadence.
TEST(SimMagnet, BothPolesSlowAndFastNowAndThenBeyondTheRange) {
    double lowest = 0, highest = 0, fastest = 0;
    int acX1 = 0, acX10 = 0, slowStretch = 0, longestSlow = 0;
    double previous = magnetField(0);
    for (int64_t ms = kReadingIntervalMs; ms <= kMagnetCycleMs; ms += kReadingIntervalMs) {
        double field = magnetField(ms);
        lowest = std::min(lowest, field);
        highest = std::max(highest, field);
        double step = std::fabs(field - previous);
        fastest = std::max(fastest, step);
        // A slow change: a field of some size that moves by less than 5 % per reading.
        slowStretch = std::fabs(field) > 10.0 && step < 0.05 * std::fabs(field) ? slowStretch + 1 : 0;
        // The stretch falls back to 0 at the first fast or weak reading, so the longest one is
        // kept apart. At 200 mT, a step below 10 mT still counts as slow.
        longestSlow = std::max(longestSlow, slowStretch);
        // The conditional yields the counter itself, not a copy, so the increment reaches one of
        // the two.
        ++(readingFor(MeterMode::Ac, field).type == 0xAA ? acX1 : acX10);
        previous = field;
    }
    // The limits are 32700 counts in the unit of each range: 3270 mT for x1 and 327 mT for x10.
    EXPECT_LT(lowest, -3270.0) << "S pole beyond the DC x1 range";
    EXPECT_GT(highest, 327.0) << "N pole beyond the DC x10 range";
    EXPECT_GT(fastest, 1000.0) << "mT within one reading";
    EXPECT_GE(longestSlow, 5) << "readings in a row";
    EXPECT_GT(acX1, 0);
    EXPECT_GT(acX10, 0);
    // Compares the last millisecond of the cycle with its end, where a jump would show.
    EXPECT_LT(std::fabs(magnetField(kMagnetCycleMs - 1) - magnetField(kMagnetCycleMs)), 1.0)
        << "the cycles join";
}

}  // namespace
}  // namespace vx::sim
