/*
 * Checks the bounded store of time-stamped readings: what it keeps when full, which points it
 * refuses, and how it answers for a stretch of time. Several tests build a history with filled(),
 * where a point's value equals its append number, so a value read back tells which point it is.
 * Time queries return a slice of indices, from first up to but not including end, which then
 * indexes the same history or asks it for mode changes.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/support/trend_points.h"
#include "trend/trend_history.h"

namespace vx {
namespace {

using test::reading;

// Five readings a second, as the meter sends them.
constexpr int64_t kStepMs = 200;

// Point i gets the time i * 200 ms and the value i, so point 5 is at 1000 ms with value 5.0.
TrendHistory filled(size_t count, size_t capacity = kTrendCapacity) {
    TrendHistory history(capacity);
    for (size_t i = 0; i < count; ++i) history.append(reading(static_cast<int64_t>(i) * kStepMs, double(i)));
    return history;
}

TEST(TrendHistory, HoldsTwentyFourHoursAndDropsTheOldestFirst) {
    // Five points too many push out points 0 to 4. appendedCount() goes on counting the dropped
    // ones, while size() stops at the capacity.
    const TrendHistory history = filled(kTrendCapacity + 5);
    EXPECT_EQ(kTrendCapacity, 24u * 3600 * 5);
    EXPECT_EQ(history.size(), kTrendCapacity);
    EXPECT_EQ(history.capacity(), kTrendCapacity);
    EXPECT_EQ(history.appendedCount(), kTrendCapacity + 5);
    EXPECT_EQ(history[0].value, 5.0);
    EXPECT_EQ(history[1].value, 6.0);
    EXPECT_EQ(history.latest().value, double(kTrendCapacity + 4));
}

TEST(TrendHistory, RingKeepsOrderThroughEveryWrap) {
    TrendHistory history(4);
    for (int i = 0; i < 11; ++i) {
        history.append(reading(i * kStepMs, i));
        SCOPED_TRACE(::testing::Message() << "after " << i + 1 << " appends");
        ASSERT_EQ(history.size(), size_t(std::min(i + 1, 4)));
        // The oldest point kept is number i + 1 - size: after 11 appends k = 0 expects 11 - 4 = 7
        // and k = 3 expects 10. The sum is unsigned but cannot wrap, as the size was just checked
        // to be no more than i + 1.
        for (size_t k = 0; k < history.size(); ++k) EXPECT_EQ(history[k].value, double(i + 1 - history.size() + k));
    }
}

TEST(TrendHistory, PointEarlierThanTheLastIsRefusedAndNothingChanges) {
    TrendHistory history(8);
    history.append(reading(1000, 1.0));
    history.append(reading(1000, 2.0));  // the same time is in order
    try {
        history.append(reading(999, 3.0));
        FAIL() << "no error";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "Trend point at 999 ms is earlier than the last one at 1000 ms");
    }
    // The time has to be checked before the ring is touched; a refused point that had already
    // moved a count or the latest value would show here.
    EXPECT_EQ(history.size(), 2u);
    EXPECT_EQ(history.appendedCount(), 2u);
    EXPECT_EQ(history.latest().value, 2.0);
}

TEST(TrendHistory, SpanReachesBackFromTheLatestPoint) {
    // 40 minutes of readings, times 0 .. 2,399,800 ms.
    const TrendHistory history = filled(12'000);
    const int64_t last = 11'999 * kStepMs;
    struct Case {
        const char* name;
        TrendSpan span;
        int64_t fromMs;
        size_t count;  // both ends included
    };
    // 60,000 ms are 300 steps of 200 ms and so 301 points, as the point lying exactly on the start
    // belongs to the slice.
    const Case cases[] = {
        {"1 min", TrendSpan::LastMinute, last - 60'000, 301},
        {"5 min", TrendSpan::Last5Minutes, last - 300'000, 1501},
        {"30 min", TrendSpan::Last30Minutes, last - 1'800'000, 9001},
        {"All", TrendSpan::All, 0, 12'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TrendSlice slice = history.within(c.span);
        EXPECT_EQ(slice.fromMs, c.fromMs);
        EXPECT_EQ(slice.toMs, last);
        EXPECT_EQ(slice.size(), c.count);
        EXPECT_EQ(slice.end, history.size());
        EXPECT_EQ(history[slice.first].steadyMs, c.fromMs);
    }
}

TEST(TrendHistory, SpanLongerThanTheHistoryCoversItsTimeButHoldsWhatThereIs) {
    const TrendHistory history = filled(100);  // 19.8 s
    const TrendSlice slice = history.within(TrendSpan::LastMinute);
    // The start is not cut off at the first point: 19,800 - 60,000 gives -40,200 ms, so the slice
    // still describes a full minute.
    EXPECT_EQ(slice.fromMs, 19'800 - 60'000);
    EXPECT_EQ(slice.first, 0u);
    EXPECT_EQ(slice.size(), 100u);
    EXPECT_TRUE(TrendHistory(4).within(TrendSpan::All).empty());
}

TEST(TrendHistory, BetweenTakesBothEndsAndMayBeOpen) {
    const TrendHistory history = filled(50);  // every 200 ms up to 9,800 ms
    struct Case {
        const char* name;
        SteadyRange range;
        size_t first, count;
    };
    // First is the earliest point at or after the start: 1100 ms gives point 6 at 1200 ms, and an
    // end of 1900 ms stops at point 9, making four. A start past the last point gives 50, the
    // size, and an end before the start gives a count of 0.
    const Case cases[] = {
        {"both ends on points", {1000, 2000}, 5, 6},
        {"ends between points", {1100, 1900}, 6, 4},
        {"open end", {9000}, 45, 5},
        {"after the last point", {20'000}, 50, 0},
        {"before the first point", {-5000, -1}, 0, 0},
        {"end before start", {3000, 2000}, 15, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TrendSlice slice = history.between(c.range);
        EXPECT_EQ(slice.first, c.first);
        EXPECT_EQ(slice.size(), c.count);
    }
}

TEST(TrendHistory, ModeChangesAsTheUserSeesThem) {
    TrendHistory history;
    const uint8_t modes[] = {MODE_DC_X1, MODE_DC_X1, MODE_DC_X10, MODE_AC_X1, MODE_AC_X10, MODE_DC_X1};
    for (int i = 0; i < 6; ++i) history.append(reading(i * 1000, 1.0, modes[i]));

    // Point 0 has nothing before it and so is not reported as a change.
    const auto all = history.modeChanges(history.within(TrendSpan::All));
    ASSERT_EQ(all.size(), 3u);  // the AC ranges are one mode to the user
    EXPECT_EQ(all[0].index, 2u);
    EXPECT_EQ(all[0].steadyMs, 2000);
    EXPECT_EQ(all[0].name, "DC x10");
    EXPECT_EQ(all[1].index, 3u);
    EXPECT_EQ(all[1].name, "AC");
    EXPECT_EQ(all[2].index, 5u);
    EXPECT_EQ(all[2].name, "DC x1");

    // A change on a slice's first point is against the point before it.
    const auto fromChange = history.modeChanges(history.between({3000}));
    ASSERT_EQ(fromChange.size(), 2u);
    EXPECT_EQ(fromChange[0].index, 3u);
    // Point 4 alone is AC x10 after AC x1, which the user sees as the same mode.
    EXPECT_TRUE(history.modeChanges(history.between({4000, 4000})).empty());
}

}  // namespace
}  // namespace vx
