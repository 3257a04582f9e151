/*
 * Checks the CSV text and the file name under which a trend is exported. The tests fill a
 * TrendHistory, choose a slice of it by span and compare what trend_csv_text returns, mostly as a
 * whole, so that a changed column or number format shows. FixedTimeZone takes the place of the
 * machine's zone and keeps the expected local times the same wherever the tests run.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fixed_time_zone.h"
#include "tests/support/trend_points.h"
#include "trend/trend_csv.h"

namespace vx {
namespace {

using test::captured;
using test::FixedTimeZone;
using test::meter_error;
using test::over_range;
using test::reading;

constexpr int kCentralEurope = 3600;

// Appends in the order given, so the points must be listed oldest first. The longest list here has
// seven, below the 16 given to the history.
TrendHistory history_of(const std::vector<TrendPoint>& points) {
    TrendHistory history(16);
    for (const TrendPoint& point : points) history.append(point);
    return history;
}

TEST(TrendCsv, OneTidyLinePerPoint) {
    // Over range and a meter error both leave the value empty; only the over_range column tells
    // them apart. A capture nobody judged keeps its 1 with an empty verdict, and -0.0 is written
    // as 0 without a sign.
    const TrendHistory history = history_of({
        reading(0, 12.3),
        captured(reading(200, -4.5), Verdict::Ok),
        captured(over_range(400), Verdict::Ng),
        meter_error(600),
        reading(1800, 0.05, MODE_DC_X10),
        captured(reading(2000, 236.8, MODE_AC_X1), Verdict::None),
        reading(12'345, -0.0, MODE_AC_X10),
    });
    EXPECT_EQ(trend_csv_text(history, history.within(TrendSpan::All), FixedTimeZone(kCentralEurope)),
              "time,seconds,value_mT,mode,over_range,capture,verdict\n"
              "2026-12-15T09:05:07.123+01:00,0.000,12.3,DC x1,0,0,\n"
              "2026-12-15T09:05:07.323+01:00,0.200,-4.5,DC x1,0,1,OK\n"
              "2026-12-15T09:05:07.523+01:00,0.400,,DC x1,1,1,NG\n"
              "2026-12-15T09:05:07.723+01:00,0.600,,DC x1,0,0,\n"
              "2026-12-15T09:05:08.923+01:00,1.800,0.05,DC x10,0,0,\n"
              "2026-12-15T09:05:09.123+01:00,2.000,236.8,AC,0,1,\n"
              "2026-12-15T09:05:19.468+01:00,12.345,0,AC,0,0,\n");
}

TEST(TrendCsv, SecondsCountFromTheExportedSlice) {
    const TrendHistory history = history_of({reading(0, 1.0), reading(61'000, 2.0), reading(90'500, 3.0)});
    // The latest point is at 90.5 s, so the last minute begins at 30.5 s and drops the point at 0.
    // Seconds then count from the first point kept: 90.5 - 61 = 29.5.
    EXPECT_EQ(trend_csv_text(history, history.within(TrendSpan::LastMinute), FixedTimeZone(0)),
              "time,seconds,value_mT,mode,over_range,capture,verdict\n"
              "2026-12-15T08:06:08.123+00:00,0.000,2,DC x1,0,0,\n"
              "2026-12-15T08:06:37.623+00:00,29.500,3,DC x1,0,0,\n");
}

TEST(TrendCsv, ClockTimeWithTheZonesOffset) {
    struct Case {
        int offsetSeconds;
        int64_t wallMs;
        const char* time;
    };
    const Case cases[] = {
        {0, 0, "1970-01-01T00:00:00.000+00:00"},
        {-5 * 3600, test::kTrendWallStartMs, "2026-12-15T03:05:07.123-05:00"},
        {5 * 3600 + 1800, test::kTrendWallStartMs, "2026-12-15T13:35:07.123+05:30"},
        {-9 * 3600 - 1800, 1'000, "1969-12-31T14:30:01.000-09:30"},
        {0, -1, "1969-12-31T23:59:59.999+00:00"},  // the millisecond part stays positive
    };
    // Only the wall time varies; the steady time stays 0, so the slice holds the point whatever
    // its clock says.
    for (const Case& c : cases) {
        TrendPoint point = reading(0, 1.0);
        point.wallMs = c.wallMs;
        const TrendHistory history = history_of({point});
        const std::string text =
            trend_csv_text(history, history.within(TrendSpan::All), FixedTimeZone(c.offsetSeconds));
        // The time is the first field of the line after the header.
        const size_t lineStart = text.find('\n') + 1;
        EXPECT_EQ(text.substr(lineStart, text.find(',', lineStart) - lineStart), c.time);
    }
}

TEST(TrendCsv, EmptySliceGivesTheHeaderOnly) {
    const TrendHistory history = history_of({reading(0, 1.0)});
    // The only point is at 0 ms, before the 5000 where this slice starts.
    EXPECT_EQ(trend_csv_text(history, history.between({5000}), FixedTimeZone(0)),
              "time,seconds,value_mT,mode,over_range,capture,verdict\n");
}

TEST(TrendCsv, FileNameFromTheLocalTime) {
    EXPECT_EQ(trend_file_name(test::kTrendWallStartMs, FixedTimeZone(kCentralEurope)), "trend-261215-0905-07.csv");
    // 7.123 s + 53.877 s carries into the next minute, 08:06:01 UTC. Nine hours back is 23:06:01
    // of the day before, so the date in the name must come from the local time too.
    EXPECT_EQ(trend_file_name(test::kTrendWallStartMs + 53'877, FixedTimeZone(-9 * 3600)), "trend-261214-2306-01.csv");
}

}  // namespace
}  // namespace vx
