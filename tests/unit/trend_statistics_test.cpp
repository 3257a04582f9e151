#include <gtest/gtest.h>

#include <vector>

#include "tests/support/trend_points.h"
#include "trend/trend_statistics.h"

namespace vx {
namespace {

using test::captured;
using test::meter_error;
using test::over_range;
using test::reading;

TrendHistory history_of(const std::vector<TrendPoint>& points) {
    TrendHistory history(16);
    for (const TrendPoint& point : points) history.append(point);
    return history;
}

TEST(TrendStatistics, MatchHandComputedFigures) {
    struct Case {
        const char* name;
        std::vector<TrendPoint> points;
        size_t count;
        double minimum, maximum, mean, standardDeviation;
    };
    const Case cases[] = {
        // Population SD 2, sample SD sqrt(32 / 7).
        {"textbook eight",
         {reading(0, 2), reading(1, 4), reading(2, 4), reading(3, 4), reading(4, 5), reading(5, 5), reading(6, 7),
          reading(7, 9)},
         8, 2, 9, 5, 2.138089935299395},
        // Mean 2.2 / 3; squared deviations 4.98778 + 6.08444 + 0.05444 over 2.
        {"signed with gaps",
         {reading(0, -1.5), over_range(1), reading(2, 3.2), meter_error(3), reading(4, 0.5), over_range(5)},
         3, -1.5, 3.2, 0.7333333333333334, 2.3586719427112652},
        {"one value has no spread", {reading(0, 12.3), meter_error(1)}, 1, 12.3, 12.3, 12.3, 0},
        {"gaps only", {over_range(0), meter_error(1)}, 0, 0, 0, 0, 0},
        // A sum of squares would lose the spread next to 1e16.
        {"far from zero",
         {reading(0, 1e8 + 4), reading(1, 1e8 + 7), reading(2, 1e8 + 13), reading(3, 1e8 + 16)},
         4, 1e8 + 4, 1e8 + 16, 1e8 + 10, 5.477225575051661},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TrendHistory history = history_of(c.points);
        const TrendStatistics s = trend_statistics(history, history.within(TrendSpan::All));
        EXPECT_EQ(s.count, c.count);
        EXPECT_DOUBLE_EQ(s.minimum, c.minimum);
        EXPECT_DOUBLE_EQ(s.maximum, c.maximum);
        EXPECT_DOUBLE_EQ(s.mean, c.mean);
        EXPECT_NEAR(s.standardDeviation, c.standardDeviation, 1e-9);
    }
}

TEST(TrendStatistics, CountOnlyTheSliceAndEveryCaptureWithItsVerdict) {
    const TrendHistory history = history_of({
        captured(reading(0, 100.0), Verdict::Ng),  // before the slice
        captured(reading(1000, 1.0), Verdict::Ok),
        captured(reading(2000, 2.0), Verdict::None),  // judgment off
        captured(over_range(3000), Verdict::Ng),      // a gap is judged too
        captured(reading(4000, 3.0), Verdict::Ok),
    });
    const TrendStatistics s = trend_statistics(history, history.between({1000}));
    EXPECT_EQ(s.count, 3u);
    EXPECT_EQ(s.maximum, 3.0);
    EXPECT_EQ(s.captures, 4u);
    EXPECT_EQ(s.okCaptures, 2u);
    EXPECT_EQ(s.ngCaptures, 1u);
}

TEST(TrendStatistics, TextForTheStatisticsArea) {
    const auto with = [](size_t count, double minimum, double maximum, double mean, double sd, size_t captures,
                         size_t ok, size_t ng) {
        return TrendStatistics{count, minimum, maximum, mean, sd, captures, ok, ng};
    };
    struct Case {
        TrendStatistics statistics;
        const char* text;
    };
    const Case cases[] = {
        {with(12, -1.5, 3.2, 0.84166, 1.93149, 2, 1, 1),
         "12 values  min -1.50  max 3.20  mean 0.842  sample SD 1.931 mT  captures 2: OK 1, NG 1"},
        {with(1, 12.3, 12.3, 12.3, 0, 0, 0, 0), "1 value  min 12.30  max 12.30  mean 12.300 mT  captures 0"},
        {with(0, 0, 0, 0, 0, 1, 0, 1), "no values  captures 1: OK 0, NG 1"},
        {with(2, 1, 2, 1.5, 0.7071, 3, 0, 0),
         "2 values  min 1.00  max 2.00  mean 1.500  sample SD 0.707 mT  captures 3"},
    };
    for (const Case& c : cases) EXPECT_EQ(statistics_text(c.statistics), c.text);
}

}  // namespace
}  // namespace vx
