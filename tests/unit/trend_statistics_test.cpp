/*
 * Checks the figures worked out over a slice of the trend: count, extremes, mean and sample
 * standard deviation per measuring mode, and captures counted by verdict. Points go through
 * history_of() into a small history, a slice is picked by span or time range, and
 * trend_statistics() turns it into rows in the order the modes first appear. Points without a
 * value stay out of the figures but still count as captures when marked so. statistics_text() then
 * puts the result into words.
 */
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
    // Room for 16 points, more than the longest case needs; beyond that the oldest would drop out
    // of the expected figures.
    TrendHistory history(16);
    for (const TrendPoint& point : points) history.append(point);
    return history;
}

TEST(TrendStatistics, MatchHandComputedFigures) {
    struct Case {
        const char* name;
        std::vector<TrendPoint> points;
        size_t count;
        // The squared deviations are divided by count - 1. In the last case the mean is 1e8 + 10,
        // and deviations of -6, -3, 3 and 6 give 90 / 3 = 30, whose root is 5.477.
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
        // A slice of gaps has no rows at all, so the loop has to move on before it reads modes[0].
        ASSERT_EQ(s.modes.size(), c.count == 0 ? 0u : 1u);
        if (c.count == 0) continue;
        const ValueFigures& v = s.modes[0].values;
        EXPECT_EQ(v.count, c.count);
        EXPECT_DOUBLE_EQ(v.minimum, c.minimum);
        EXPECT_DOUBLE_EQ(v.maximum, c.maximum);
        EXPECT_DOUBLE_EQ(v.mean, c.mean);
        EXPECT_NEAR(v.standardDeviation, c.standardDeviation, 1e-9);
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
    // The range has a start and no end. It leaves out the 100.0 at 0 ms, which would otherwise be
    // the maximum.
    const TrendStatistics s = trend_statistics(history, history.between({1000}));
    ASSERT_EQ(s.modes.size(), 1u);
    EXPECT_EQ(s.modes[0].values.count, 3u);
    EXPECT_EQ(s.modes[0].values.maximum, 3.0);
    // Four captures are two Ok, one Ng and one without a verdict, so the verdict counts need not
    // add up to the total. The over-range capture counts here but not among the three values.
    EXPECT_EQ(s.captures, 4u);
    EXPECT_EQ(s.okCaptures, 2u);
    EXPECT_EQ(s.ngCaptures, 1u);
}

// Signed DC values and AC magnitudes never share a mean; both AC ranges are one mode.
TEST(TrendStatistics, OneRowPerModeInTheOrderTheyCame) {
    const TrendHistory history = history_of({
        reading(0, -4.0), reading(100, 6.0),                         // DC x1
        reading(200, 30.0, MODE_AC_X1), reading(300, 50.0, MODE_AC_X10),  // AC
        reading(400, 2.0),                                           // DC x1 again
        reading(500, 1.25, MODE_DC_X10),
    });
    // The later DC x1 reading joins the first row instead of opening another: (-4 + 6 + 2) / 3 =
    // 1.333. The AC row carries the mode that opened it, MODE_AC_X1, though one of its two values
    // came from the other range.
    const TrendStatistics s = trend_statistics(history, history.within(TrendSpan::All));
    ASSERT_EQ(s.modes.size(), 3u);
    EXPECT_EQ(s.modes[0].mode, MODE_DC_X1);
    EXPECT_EQ(s.modes[0].values.count, 3u);
    EXPECT_DOUBLE_EQ(s.modes[0].values.mean, 4.0 / 3);
    EXPECT_EQ(s.modes[1].mode, MODE_AC_X1);
    EXPECT_DOUBLE_EQ(s.modes[1].values.mean, 40.0);
    EXPECT_EQ(s.modes[2].mode, MODE_DC_X10);
    // The caller passes the plural noun. A row with one value shows the singular and leaves out
    // the sample SD, which needs two values.
    EXPECT_EQ(statistics_text(s, "readings"),
              "DC x1: 3 readings  min -4.00  max 6.00  mean 1.333  sample SD 5.033 mT\n"
              "AC: 2 readings  min 30.00  max 50.00  mean 40.000  sample SD 14.142 mT\n"
              "DC x10: 1 reading  min 1.25  max 1.25  mean 1.250 mT\n"
              "captures 0");
}

TEST(TrendStatistics, TextForTheStatisticsArea) {
    struct Case {
        std::vector<TrendPoint> points;
        const char* text;
    };
    // The OK and NG counts appear when a capture has a verdict; a lone capture without one leaves
    // just the total. Two values 4.7 apart have a sample SD of 4.7 / sqrt(2) = 3.323.
    const Case cases[] = {
        {{reading(0, -1.5), captured(reading(1, 3.2), Verdict::Ok), captured(over_range(2), Verdict::Ng)},
         "DC x1: 2 samples  min -1.50  max 3.20  mean 0.850  sample SD 3.323 mT\ncaptures 2: OK 1, NG 1"},
        {{over_range(0), captured(meter_error(1), Verdict::None)}, "no values\ncaptures 1"},
    };
    for (const Case& c : cases) {
        const TrendHistory history = history_of(c.points);
        EXPECT_EQ(statistics_text(trend_statistics(history, history.within(TrendSpan::All)), "samples"), c.text);
    }
}

}  // namespace
}  // namespace vx
