// The Captures window's figures, against hand computation.
#include <gtest/gtest.h>

#include <limits>
#include <numeric>
#include <optional>
#include <vector>

#include "record/capture_statistics.h"

namespace vx::test {
namespace {

// Limits are in mT and judged by magnitude unless `byPolarity` is set, so a south pole can pass
// positive limits.
Judgment limits(float lower, float upper, bool byPolarity = false) {
    Judgment j;
    j.on = true;
    j.byPolarity = byPolarity;
    j.minimum = lower;
    j.maximum = upper;
    return j;
}

// With judgment off a capture counts as neither OK nor NG, and a mode that has only such captures
// gets no yield, rather than 0 %.
const Judgment kOff{};

// Builds a capture from raw counts through the record's own setters and judge_value(), so the
// verdicts counted below are computed, not typed in. The mode scales the counts: 500 is 50.0 in DC
// x1 but 5.00 in AC x10.
ResultRecord capture(int32_t counts, uint8_t mode, const Judgment& j, bool overRange = false) {
    ResultRecord record;
    set_judgment(record, j);
    const ShownReading reading{counts, mode, overRange};
    set_reading(record, reading, pole_of(reading), judge_value(counts, overRange, mode, j));
    return record;
}

// One mode's row in the figures; an empty optional means that the figure must be absent, which is
// not the same as zero.
struct Expected {
    const char* mode;
    int count, ok, ng, overRange;
    std::optional<double> yield, mean, sd, minimum, maximum, cp, cpk;
};

void expect_near(const std::optional<double>& got, const std::optional<double>& want, const char* what) {
    // A mismatch returns from this helper alone, before an empty optional is read, and the caller
    // goes on to the next figure. The tolerance of 1e-6 suits expected values written to seven
    // decimals.
    ASSERT_EQ(got.has_value(), want.has_value()) << what;
    if (want) {
        EXPECT_NEAR(*got, *want, 1e-6) << what;
    }
}

TEST(CaptureStatistics, AgreeWithHandComputation) {
    const auto none = std::nullopt;
    struct Case {
        const char* name;
        std::vector<ResultRecord> captures;
        std::vector<Expected> expected;
    };
    // The lower limit is 5.0 and the upper 25.0, a width of 20. The mean of 10 and 20 sits in the
    // middle, which is why Cp and Cpk come out equal in the over-range case. There the yield is 2
    // of 3, as the over-range capture still counts as NG.
    const Judgment j10to25 = limits(5.0f, 25.0f);
    const Case cases[] = {
        {"one capture: no spread, no capability",
         {capture(1234, MODE_DC_X1, limits(100.0f, 150.0f))},
         {{"DCx1", 1, 1, 0, 0, 100.0, 123.4, none, 123.4, 123.4, none, none}}},
        {"equal values: SD 0, capability shown as none rather than infinite",
         {capture(500, MODE_DC_X1, limits(40.0f, 60.0f)), capture(500, MODE_DC_X1, limits(40.0f, 60.0f)),
          capture(500, MODE_DC_X1, limits(40.0f, 60.0f))},
         {{"DCx1", 3, 3, 0, 0, 100.0, 50.0, 0.0, 50.0, 50.0, none, none}}},
        // 10 and 20: mean 15, SD sqrt(50) = 7.0710678; Cp = 20 / 42.426407 = 0.4714045,
        // Cpk = min(25 - 15, 15 - 5) / 21.213203 = 0.4714045.
        {"over range: NG, out of mean and SD",
         {capture(100, MODE_DC_X1, j10to25), capture(200, MODE_DC_X1, j10to25),
          capture(32767, MODE_DC_X1, j10to25, true)},
         {{"DCx1", 3, 2, 1, 1, 200.0 / 3, 15.0, 7.0710678, 10.0, 20.0, 0.4714045, 0.4714045}}},
        // DC: 10 and 12, mean 11, SD sqrt(2); AC: 5.00 alone.
        {"mixed modes: never one figure of DC and AC",
         {capture(100, MODE_DC_X1, kOff), capture(500, MODE_AC_X10, kOff), capture(120, MODE_DC_X1, kOff)},
         {{"DCx1", 2, 0, 0, 0, none, 11.0, 1.4142136, 10.0, 12.0, none, none},
          {"AC", 1, 0, 0, 0, none, 5.0, none, 5.0, 5.0, none, none}}},
        {"limits crossed: judged NG, no capability",
         {capture(100, MODE_DC_X10, limits(2.0f, 1.0f)), capture(150, MODE_DC_X10, limits(2.0f, 1.0f))},
         {{"DCx10", 2, 0, 2, 0, 0.0, 1.25, 0.3535534, 1.0, 1.5, none, none}}},
        // Magnitudes 12 and 14 judged against 10..20: Cp = 10 / (6 sqrt 2) = 1.1785113,
        // Cpk = min(20 - 13, 13 - 10) / (3 sqrt 2) = 0.7071068; the mean stays signed.
        {"south poles judged by magnitude",
         {capture(-120, MODE_DC_X1, limits(10.0f, 20.0f)), capture(-140, MODE_DC_X1, limits(10.0f, 20.0f))},
         {{"DCx1", 2, 2, 0, 0, 100.0, -13.0, 1.4142136, -14.0, -12.0, 1.1785113, 0.7071068}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<ModeStatistics> all = capture_statistics(c.captures);
        // Both lists are read by the same index below, so their sizes must agree first. The order
        // of the modes is checked as well: DCx1 comes before AC.
        ASSERT_EQ(all.size(), c.expected.size());
        for (size_t i = 0; i < all.size(); ++i) {
            const ModeStatistics& got = all[i];
            const Expected& want = c.expected[i];
            EXPECT_EQ(got.mode, want.mode);
            EXPECT_EQ(got.count, want.count);
            EXPECT_EQ(got.ok, want.ok);
            EXPECT_EQ(got.ng, want.ng);
            EXPECT_EQ(got.overRange, want.overRange);
            expect_near(got.yieldPercent, want.yield, "yield");
            expect_near(got.mean, want.mean, "mean");
            expect_near(got.standardDeviation, want.sd, "SD");
            expect_near(got.minimum, want.minimum, "min");
            expect_near(got.maximum, want.maximum, "max");
            expect_near(got.cp, want.cp, "Cp");
            expect_near(got.cpk, want.cpk, "Cpk");
        }
    }
}

TEST(CaptureStatistics, HistogramBinsTheModesValuesWithTheLimitsInItsRange) {
    const Judgment j = limits(5.0f, 25.0f);
    const std::vector<ResultRecord> captures{
        capture(100, MODE_DC_X1, j), capture(110, MODE_DC_X1, j),        capture(190, MODE_DC_X1, j),
        capture(200, MODE_DC_X1, j), capture(32767, MODE_DC_X1, j, true), capture(1500, MODE_AC_X10, j),
    };
    // The range runs from the lower limit 5 to the upper limit 25, as the values lie inside it;
    // five bins make each 4 wide. 10 and 11 fall into 9 to 13, 19 and 20 into 17 to 21. The
    // over-range capture and the AC one are left out.
    const Histogram histogram = capture_histogram(captures, "DCx1");
    EXPECT_DOUBLE_EQ(histogram.start, 5.0);
    EXPECT_DOUBLE_EQ(histogram.binWidth, 4.0);
    EXPECT_EQ(histogram.counts, (std::vector<int>{0, 2, 0, 2, 0}));
    // One value alone still has bins around it.
    const Histogram alone = capture_histogram(captures, "AC");
    // The AC capture of 1500 counts is 15.00. The number of bins is left open; the value must be
    // counted once and lie strictly inside the range.
    EXPECT_EQ(std::accumulate(alone.counts.begin(), alone.counts.end(), 0), 1);
    EXPECT_LT(alone.start, 15.0);
    EXPECT_GT(alone.start + alone.binWidth * static_cast<double>(alone.counts.size()), 15.0);
    // A mode without captures has no bins at all.
    EXPECT_TRUE(capture_histogram(captures, "DCx10").counts.empty());
}

TEST(CaptureStatistics, FiguresForPeople) {
    EXPECT_EQ(figure_text(std::nullopt, 2), "\u2014");
    // Infinity is shown as the same dash as a missing figure.
    EXPECT_EQ(figure_text(std::numeric_limits<double>::infinity(), 2), "\u2014");
    EXPECT_EQ(figure_text(2.0 / 3.0, 3), "0.667");
    // The yield is 2 of 3 judged captures. With none judged, as in the next line, it is a dash,
    // and a single capture takes the singular.
    EXPECT_EQ(captures_summary(3, 2, 1), "3 captures, OK 2, NG 1, yield 66.7 %");
    EXPECT_EQ(captures_summary(1, 0, 0), "1 capture, OK 0, NG 0, yield \u2014");
}

}  // namespace
}  // namespace vx::test
