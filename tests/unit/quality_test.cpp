// Lots, capability, the I-MR chart and the histogram, against figures
// computed apart from this code by quality_reference.py beside this file.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "quality/capability.h"
#include "quality/capture_notice.h"
#include "quality/control_chart.h"
#include "quality/quality_text.h"
#include "quality/value_histogram.h"
#include "quality/verdict_context.h"
#include "tests/support/judged_record.h"

namespace vx::test {
namespace {

// A judgment that is switched on. With byPolarity false the magnitude is held against the limits,
// so -24.5 mT passes 10 to 50; with true the sign counts.
Judgment limits(float lower, float upper, bool byPolarity) {
    Judgment j;
    j.on = true;
    j.byPolarity = byPolarity;
    j.minimum = lower;
    j.maximum = upper;
    return j;
}

// The counts are what the meter shows without the decimal point: 231 in DCx1 is 23.1 mT, 1234 in
// DCx10 is 12.34 mT. The lot's name is made from its number, so lot 1 is "L1".
LotCapture capture(int lot, uint8_t mode, const Judgment& j, int32_t counts, bool overRange = false) {
    return {judged_record(ShownReading{counts, mode, overRange}, j), "L" + std::to_string(lot), lot};
}

// The series of quality_reference.py.
std::vector<LotCapture> reference_captures() {
    // Four groups come out of this, in this order: 13 captures with the wide limits, 9 with the
    // narrow ones and 8 in DCx10, all in lot 1, then 5 in lot 2. The expected rows below rely on
    // that order and on these values, so a changed number here needs new reference figures.
    std::vector<LotCapture> all;
    const Judgment wide = limits(10.0f, 50.0f, false), narrow = limits(20.0f, 30.0f, false),
                   signedLimits = limits(-5.0f, 25.0f, true);
    for (int c : {231, -245, 262, -198, 240, 255, -270, 228, -236, 249}) all.push_back(capture(1, MODE_DC_X1, wide, c));
    // Over range in the middle of the group: it counts as NG, gives 12 OK of 13 or 92.3 %, and
    // splits the moving range between 24.9 and 25.2.
    all.push_back(capture(1, MODE_DC_X1, wide, 32767, true));
    for (int c : {-252, 241}) all.push_back(capture(1, MODE_DC_X1, wide, c));
    // The last value, 30.5, lies above 30 and is the group's one NG.
    for (int c : {242, -251, 238, 259, -247, 233, 261, -244, 305}) all.push_back(capture(1, MODE_DC_X1, narrow, c));
    // Judged with the sign: -2.10 passes the lower limit of -5, -6.20 does not, so 7 of 8 are OK.
    for (int c : {1234, 1502, 987, -210, 1366, -620, 1120, 1455}) all.push_back(capture(1, MODE_DC_X10, signedLimits, c));
    for (int c : {250, -239, 262, 244, -256}) all.push_back(capture(2, MODE_DC_X1, narrow, c));
    return all;
}

void expect_figure(const std::optional<double>& got, const std::optional<double>& want, const char* what) {
    // Stops the helper when just one side has a value, before either is dereferenced. ASSERT
    // returns from this function only, so the caller goes on to its next figure.
    ASSERT_EQ(got.has_value(), want.has_value()) << what;
    if (want) {
        // The tolerance is relative for large figures and 1e-7 at the least: about 9.2e-6 for a
        // yield of 92.3, but 1e-7 for a Pp of 0.78.
        EXPECT_NEAR(*got, *want, 1e-7 * std::max(1.0, std::fabs(*want))) << what;
    }
}

TEST(Quality, FiguresPerLotAndLimitSetAgreeWithTheReference) {
    const auto none = std::nullopt;
    struct Expected {
        int lot;
        const char* mode;
        JudgmentKind judgment;
        float lower, upper;
        int count, ok, ng, overRange;
        // No value means that the figure must be absent, which is not the same as zero.
        std::optional<double> yield, mean, minimum, maximum, overallSd, pp, ppk, withinSd, cp, cpk;
    };
    const auto M = JudgmentKind::Magnitude, S = JudgmentKind::Signed;
    const Expected expected[] = {
        // over range in the group: no capability figure, its other figures of the values there are
        {1, "DCx1", M, 10.0f, 50.0f, 13, 12, 1, 1, 92.30769231, 24.225, 19.8, 27, 1.859679836, none, none,
         2.136524823, none, none},
        // the limits changed: the captures before never enter these figures
        {1, "DCx1", M, 20.0f, 30.0f, 9, 8, 1, 0, 88.88888889, 25.33333333, 23.3, 30.5, 2.141844999, 0.7781453221,
         0.7262689673, 1.93927305, 0.8594285714, 0.8021333333},
        {1, "DCx10", S, -5.0f, 25.0f, 8, 7, 1, 0, 87.5, 8.5425, -6.2, 15.02, 8.089557201, 0.6180808016, 0.5580239504,
         9.646656535, 0.518314297, 0.4679514244},
        // a new lot with the same limits is a figure of its own
        {2, "DCx1", M, 20.0f, 30.0f, 5, 5, 0, 0, 100, 25.02, 23.9, 26.2, 0.9176055798, 1.816321417, 1.809056131,
         1.418439716, 1.175, 1.1703},
    };
    const std::vector<LotCapture> captures = reference_captures();
    const std::vector<CaptureGroup> groups = capture_groups(captures);
    // Has to hold before the loop, which reads expected[i] for every group found.
    ASSERT_EQ(groups.size(), std::size(expected));
    for (size_t i = 0; i < groups.size(); ++i) {
        const Expected& want = expected[i];
        SCOPED_TRACE(group_title(groups[i]));
        EXPECT_EQ(groups[i].lotNumber, want.lot);
        // Mode, kind of judgment and both limits make up the set; a change in one of them starts
        // another group within the same lot.
        EXPECT_EQ(groups[i].limits, (LimitSet{want.mode, want.judgment, want.lower, want.upper}));
        const GroupFigures got = group_figures(captures, groups[i]);
        EXPECT_EQ(got.count, want.count);
        EXPECT_EQ(got.ok, want.ok);
        EXPECT_EQ(got.ng, want.ng);
        EXPECT_EQ(got.overRange, want.overRange);
        expect_figure(got.yieldPercent, want.yield, "yield");
        expect_figure(got.mean, want.mean, "mean");
        expect_figure(got.minimum, want.minimum, "min");
        expect_figure(got.maximum, want.maximum, "max");
        expect_figure(got.overallSd, want.overallSd, "overall SD");
        // Limit width over six overall SDs. For the second group that is (30 - 20) / (6 * 2.1418)
        // = 0.778. Ppk takes the nearer limit, (30 - 25.333) / (3 * 2.1418) = 0.726.
        expect_figure(got.pp, want.pp, "Pp");
        expect_figure(got.ppk, want.ppk, "Ppk");
        // The mean moving range divided by 1.128. In the second group the eight steps add up to
        // 17.5, so 2.1875 / 1.128 = 1.939. In the first group the step across the over-range
        // capture is left out, leaving ten steps with a sum of 24.1.
        expect_figure(got.withinSd, want.withinSd, "within SD");
        expect_figure(got.cp, want.cp, "Cp");
        expect_figure(got.cpk, want.cpk, "Cpk");
    }
}

TEST(Quality, FiguresWithoutSpreadOrLimitsHaveNoCapability) {
    const Judgment off{};
    struct Case {
        const char* name;
        std::vector<LotCapture> captures;
        bool chart;  // a control chart needs a spread, not limits
    };
    const Judgment j = limits(40.0f, 60.0f, false);
    const Case cases[] = {
        {"one capture", {capture(1, MODE_DC_X1, j, 500)}, false},
        {"equal values", {capture(1, MODE_DC_X1, j, 500), capture(1, MODE_DC_X1, j, 500)}, false},
        {"judgment off", {capture(1, MODE_DC_X1, off, 500), capture(1, MODE_DC_X1, off, 520)}, true},
        {"limits crossed", {capture(1, MODE_DC_X1, limits(60.0f, 40.0f, false), 500),
                            capture(1, MODE_DC_X1, limits(60.0f, 40.0f, false), 520)}, true},
        {"all over range", {capture(1, MODE_DC_X1, j, 32767, true), capture(1, MODE_DC_X1, j, 32767, true)}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<CaptureGroup> groups = capture_groups(c.captures);
        // Captures without judgment or with crossed limits still form a group, and the lines below
        // read groups[0].
        ASSERT_EQ(groups.size(), 1u);
        const GroupFigures f = group_figures(c.captures, groups[0]);
        // Tests whether the figures are present, not their value: a figure of 0 would fail here
        // too.
        EXPECT_FALSE(f.pp || f.ppk || f.cp || f.cpk);
        // Two different values are enough for a chart, as 50.0 and 52.0 show with judgment off.
        // One value, equal values or none in range leave it not ready.
        EXPECT_EQ(individuals_chart(c.captures, groups[0]).ready, c.chart);
    }
}

// Breaks each rule at least once; the marks are the reference's.
const double kSeries[] = {20.0, 20.4, 19.7, 20.2, 19.9, 20.1, 19.8, 20.3, 20.0, 20.2, 23.0, 20.1, 21.6, 21.7,
                          21.0, 21.1, 20.2, 21.0, 21.1, 19.9, 19.8, 19.7, 19.9, 19.6, 19.8, 19.9, 19.7};
// One bit per rule: 1 beyond three sigma, 2 two of three beyond two sigma, 4 four of five beyond
// one sigma, 8 eight in a row on one side. A point is marked only if it lies out there itself:
// 20.2 at index 16 follows four far points and stays 0. Index 9 gets 8 because indices 2 to 9 all
// lie below the centre of 20.36.
const uint8_t kMarks[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 1, 0, 2, 2, 4, 4, 0, 4, 4, 0, 0, 0, 0, 0, 4, 0, 8};

// All values of the series lie within these limits. They serve to keep the captures in one group;
// the chart's own limits come from the data.
const Judgment kSeriesLimits = limits(15.0f, 25.0f, true);

std::vector<LotCapture> crafted_series() {
    const Judgment& j = kSeriesLimits;
    std::vector<LotCapture> captures;
    // Rounded, not cut off: a product such as 19.7 * 10 that came out a hair low would otherwise
    // lose a whole count.
    for (const double v : kSeries) captures.push_back(capture(1, MODE_DC_X1, j, static_cast<int32_t>(std::lround(v * 10))));
    return captures;
}

TEST(Quality, OverRangeBreaksTheMovingRangeAndHasNoPoint) {
    std::vector<LotCapture> captures = crafted_series();
    // An over-range capture in the middle has no point and breaks the moving range.
    captures.insert(captures.begin() + 5, capture(1, MODE_DC_X1, kSeriesLimits, 32767, true));
    const std::vector<CaptureGroup> groups = capture_groups(captures);
    ASSERT_EQ(groups.size(), 1u);
    const IndividualsChart chart = individuals_chart(captures, groups[0]);
    ASSERT_TRUE(chart.ready);
    // 28 captures but 27 points, since the over-range one has none.
    ASSERT_EQ(chart.points.size(), std::size(kSeries));
    // The reference's figures are of the series without the break: the moving range 19.9 -> 20.1 is left out here.
    const double ranges = 0.6038461538 * 26 - 0.2;
    EXPECT_NEAR(chart.movingRangeCentre, ranges / 25, 1e-9);
    EXPECT_NEAR(chart.centre, 20.35925926, 1e-8);
    EXPECT_FALSE(chart.points[5].movingRange.has_value());
    // A point keeps the index of its capture. The sixth value moved to index 6 when the over-range
    // capture went in before it.
    EXPECT_EQ(chart.points[5].capture, 6u);
    EXPECT_NEAR(chart.upper - chart.centre, 3 * chart.sigma, 1e-12);
    EXPECT_NEAR(chart.movingRangeUpper, 3.267 * chart.movingRangeCentre, 1e-12);
}

TEST(Quality, ControlChartMarksEachWesternElectricRuleWhereTheReferenceDoes) {
    std::vector<LotCapture> captures = crafted_series();
    // Copied on purpose: the vector of groups is a temporary, and a reference into it would dangle
    // after this line.
    const CaptureGroup group = capture_groups(captures)[0];
    const IndividualsChart chart = individuals_chart(captures, group);
    ASSERT_TRUE(chart.ready);
    EXPECT_NEAR(chart.centre, 20.35925926, 1e-8);
    // The mean moving range over 1.128, 0.60385 / 1.128 = 0.5353; three of these on either side of
    // the centre give the limits below.
    EXPECT_NEAR(chart.sigma, 0.5353246045, 1e-9);
    EXPECT_NEAR(chart.upper, 21.96523307, 1e-8);
    EXPECT_NEAR(chart.lower, 18.75328545, 1e-8);
    EXPECT_NEAR(chart.movingRangeCentre, 0.6038461538, 1e-9);
    EXPECT_NEAR(chart.movingRangeUpper, 1.972765385, 1e-8);
    ASSERT_EQ(chart.points.size(), std::size(kMarks));
    for (size_t i = 0; i < std::size(kMarks); ++i)
        EXPECT_EQ(chart.points[i].rulesBroken, kMarks[i]) << "point " << i << " (" << kSeries[i] << ")";
    EXPECT_EQ(rules_text(kBeyondThreeSigma | kEightOnOneSide), "1 beyond 3\u03c3; 8 in a row on one side");
}

TEST(Quality, HistogramBinsFollowTheData) {
    // One outlier: Freedman-Diaconis would cut its range into 202 bins; at most 200, the bulk in the first three.
    const ValueHistogram outlier = value_histogram({24.1, 24.6, 25.0, 25.3, 24.8, 25.9, 24.4, 25.1, 24.9, 25.5, 24.7,
                                                    25.2, 25.0, 24.3, 25.6, 24.9, 25.4, 24.6, 25.1, 24.8, 186.1});
    EXPECT_DOUBLE_EQ(outlier.start, 24.1);
    // The range of 24.1 to 186.1 is 162, and 162 / 200 = 0.81. The first bin then ends at 24.91
    // and takes ten values, the second ends at 25.72 and takes nine.
    EXPECT_NEAR(outlier.binWidth, 0.81, 1e-12);
    ASSERT_EQ(outlier.counts.size(), 200u);
    EXPECT_EQ((std::vector<int>(outlier.counts.begin(), outlier.counts.begin() + 4)), (std::vector<int>{10, 9, 1, 0}));
    // The largest value sits right on the upper edge of the last bin and has to be counted there,
    // not in a bin past the end.
    EXPECT_EQ(outlier.counts.back(), 1);
    // No spread between the quartiles: Sturges' count.
    const ValueHistogram flat = value_histogram({5.0, 5.0, 5.0, 5.0, 5.0, 5.0, 9.0});
    EXPECT_DOUBLE_EQ(flat.start, 5.0);
    // Seven values give four bins, log2 of 7 plus one rounded up, and the range of 4 makes each
    // 1.0 wide.
    EXPECT_DOUBLE_EQ(flat.binWidth, 1.0);
    EXPECT_EQ(flat.counts, (std::vector<int>{6, 0, 0, 1}));
    const ValueHistogram alone = value_histogram({7.5});
    EXPECT_EQ(alone.counts, std::vector<int>{1});
    // A single value has no range to divide, so the bin needs a width of its own with the value
    // strictly inside.
    EXPECT_LT(alone.start, 7.5);
    EXPECT_GT(alone.start + alone.binWidth, 7.5);
    // Of a group: the judged quantity, over range left out.
    const std::vector<LotCapture> captures = reference_captures();
    const ValueHistogram first = group_histogram(captures, capture_groups(captures)[0]);
    EXPECT_DOUBLE_EQ(first.start, 19.8);
    int counted = 0;
    for (const int n : first.counts) counted += n;
    // The group has 13 captures, one of them over range. The start of 19.8 above comes from a
    // reading of -19.8, as this group is judged by magnitude.
    EXPECT_EQ(counted, 12);
}

TEST(Quality, TextForPeople) {
    EXPECT_EQ(figure_text(std::nullopt, 2), "\u2014");
    // An infinite figure is shown as the same dash as a missing one.
    EXPECT_EQ(figure_text(std::numeric_limits<double>::infinity(), 2), "\u2014");
    EXPECT_EQ(figure_text(2.0 / 3.0, 3), "0.667");
    EXPECT_EQ(captures_summary(3, 2, 1), "3 captures, OK 2, NG 1, yield 66.7 %");
    // Neither OK nor NG means nothing was judged, so there is no yield rather than one of 0 %.
    EXPECT_EQ(captures_summary(1, 0, 0), "1 capture, OK 0, NG 0, yield \u2014");
    const std::vector<LotCapture> captures = reference_captures();
    const std::vector<CaptureGroup> groups = capture_groups(captures);
    EXPECT_EQ(group_summary(groups[0], group_figures(captures, groups[0])),
              "lot L1, DCx1, by magnitude 10.0 to 50.0 mT: 13 captures, OK 12, NG 1, yield 92.3 % (1 over range, "
              "counted NG), mean 24.23 mT, overall SD 1.86, Pp \u2014, Ppk \u2014, within SD 2.14, Cp \u2014, Cpk \u2014");
    // Limits take the decimals of the mode: two in DCx10, one in DCx1.
    EXPECT_EQ(group_title(groups[2]), "lot L1, DCx10, signed -5.00 to 25.00 mT");
}

TEST(Quality, NoticesOfTheNewestCapture) {
    const Judgment j = limits(10.0f, 50.0f, false);
    // All these captures read 25.0 mT. Without spread there is no control chart, so the notices
    // here can come from the part ID alone.
    const auto part = [&](int lot, const char* id) {
        LotCapture c = capture(lot, MODE_DC_X1, j, 250);
        c.record.part = id;
        return c;
    };
    std::vector<LotCapture> captures{part(1, "P-1"), part(1, "P-2"), part(2, "P-1")};
    EXPECT_FALSE(part_seen_before(captures, 2)) << "another lot";
    EXPECT_EQ(newest_capture_notice(captures), "");
    captures.push_back(part(2, "P-1"));
    EXPECT_TRUE(part_seen_before(captures, 3));
    EXPECT_EQ(newest_capture_notice(captures), "Part P-1 was captured before in this lot: captured again.");
    captures.push_back(part(2, ""));
    captures.push_back(part(2, ""));
    EXPECT_FALSE(part_seen_before(captures, 5)) << "no ID never repeats";

    // The series up to its far point: told as it comes; the point before it breaks nothing new.
    std::vector<LotCapture> series = crafted_series();
    // Ends the series at 23.0. The limits come from these eleven values: centre 20.33 and upper
    // limit 21.98, so the point lies beyond. The other captures have no part ID, which rules out a
    // notice of repetition.
    series.resize(11);
    series.back().record.part = "Q-11";
    EXPECT_EQ(newest_capture_notice(series), "Part Q-11 breaks a control-chart rule: 1 beyond 3\u03c3.");
    series.resize(9);
    EXPECT_EQ(newest_capture_notice(series), "");
}

TEST(VerdictContext, DatesAndTheCalibrationNotice) {
    const struct {
        const char* text;
        // No value where the text must be refused: days are checked against the month and the leap
        // year, and the form is strictly four, two and two digits with nothing after them.
        std::optional<CalendarDate> date;
    } dates[] = {
        {"2027-03-31", CalendarDate{2027, 3, 31}}, {"2028-02-29", CalendarDate{2028, 2, 29}},
        {"2027-02-29", std::nullopt},              {"2027-13-01", std::nullopt},
        {"2027-3-31", std::nullopt},               {"31.03.2027", std::nullopt},
        {"2027-03-31 ", std::nullopt},             {"", std::nullopt},
    };
    for (const auto& d : dates) {
        SCOPED_TRACE(d.text);
        EXPECT_EQ(read_date(d.text), d.date);
        // Only a date that was read can be written back, and it must give the same text again.
        if (d.date) {
            EXPECT_EQ(date_text(*d.date), d.text);
        }
    }
    const VerdictContext context{"Ann", "VX-0042", CalendarDate{2026, 12, 17}};
    EXPECT_EQ(calibration_notice(context, LocalTime{2026, 12, 17}), "") << "due today is not past";
    EXPECT_EQ(calibration_notice(context, LocalTime{2026, 12, 18}),
              "The meter VX-0042 was due for calibration on 2026-12-17: its readings are not traceable until it is "
              "calibrated again.");
    // Without a due date there is no notice, however late the day.
    EXPECT_EQ(calibration_notice(VerdictContext{}, LocalTime{2099, 1, 1}), "");
    EXPECT_EQ(context_text(context), "operator Ann, meter VX-0042, calibration due 2026-12-17");
    EXPECT_EQ(context_text(VerdictContext{"", "VX-0042", std::nullopt}), "meter VX-0042");
    EXPECT_EQ(label_problem("Ann Lee"), "");
    // An empty answer means the label is fine. A blank inside is allowed, while one in front, a
    // line break or 65 characters are refused.
    EXPECT_NE(label_problem(" Ann"), "");
    EXPECT_NE(label_problem("a\nb"), "");
    EXPECT_NE(label_problem(std::string(65, 'x')), "");
}

}  // namespace
}  // namespace vx::test
