// A capture as the results log and the recorder's stream write it: one
// record, one set of rules for its text.
#include <gtest/gtest.h>

#include <string>

#include "record/capture_record.h"
#include "record/results_log.h"

namespace vx::test {
namespace {

// `digits` sets the decimals the limits are printed with: 1 gives 100.0, 2 gives -5.00. It does
// not touch the reading's own decimals, which follow from its mode.
Judgment judgment(bool on, bool byPolarity, float minimum, float maximum, int digits = 1) {
    Judgment j;
    j.on = on;
    j.byPolarity = byPolarity;
    j.minimum = minimum;
    j.maximum = maximum;
    j.range.digits = digits;
    return j;
}

// The verdict comes from judged_record(); the rest is fixed so that whole lines can be compared.
// The offset of 3600 seconds is the +01:00 in the expected times.
CaptureRecord record(ShownReading reading, const Judgment& j, std::string part = "A-0100") {
    CaptureRecord r = judged_record(reading, j);
    r.time = CaptureTime{2026, 12, 15, 10, 27, 41, 123, 3600};
    r.station = "line-3_east";
    r.part = std::move(part);
    r.dataFile = "R261215-1027-41.csv";
    return r;
}

TEST(CaptureRecord, ResultsLogLineForEachKindOfReading) {
    struct Case {
        const char* name;
        ShownReading reading;
        Judgment judgment;
        const char* line;
    };
    // Readings are raw counts whose worth depends on the range: 1234 in DC x1 is 123.4, -1001 in
    // DC x10 is -10.01, which lies below -5.00 and so is NG. With judgment off the limits stay
    // blank although 1.0 and 2.0 were given. Over range blanks the value but keeps the pole, and
    // is NG whatever the limits.
    const Case cases[] = {
        {"DC x1 north, judged by magnitude", {1234, MODE_DC_X1}, judgment(true, false, 100.0f, 150.0f),
         "2026-12-15T10:27:41.123+01:00,line-3_east,A-0100,123.4,N,DCx1,0,magnitude,100.0,150.0,OK,"
         "R261215-1027-41.csv\n"},
        {"DC x10 south, judged by sign", {-1001, MODE_DC_X10}, judgment(true, true, -5.0f, 5.0f, 2),
         "2026-12-15T10:27:41.123+01:00,line-3_east,A-0100,-10.01,S,DCx10,0,signed,-5.00,5.00,NG,"
         "R261215-1027-41.csv\n"},
        {"AC unsigned, judgment off: no limits, no verdict", {2345, MODE_AC_X10}, judgment(false, false, 1.0f, 2.0f),
         "2026-12-15T10:27:41.123+01:00,line-3_east,A-0100,23.45,,AC,0,off,,,,R261215-1027-41.csv\n"},
        {"AC x1 range in the display's digits", {23680, MODE_AC_X1, false, true}, judgment(false, false, 0, 0),
         "2026-12-15T10:27:41.123+01:00,line-3_east,A-0100,236.8,,AC,0,off,,,,R261215-1027-41.csv\n"},
        {"over range: no value, NG", {-32768, MODE_DC_X1, true}, judgment(true, false, 10.0f, 50.0f),
         "2026-12-15T10:27:41.123+01:00,line-3_east,A-0100,,S,DCx1,1,magnitude,10.0,50.0,NG,R261215-1027-41.csv\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(csv_line(record(c.reading, c.judgment), results_log_fields()), c.line);
    }
}

TEST(CaptureRecord, ResultsLogStartsWithItsHeaderOnce) {
    const CaptureRecord r = record({100, MODE_DC_X1}, judgment(false, false, 0, 0));
    // 93 is the length of the header with its line break; the record's own line follows it and is
    // not compared here.
    EXPECT_EQ(results_log_text(r, true).substr(0, 93),
              "time,station,part,value_mT,pole,mode,over_range,judgment,lower_mT,upper_mT,verdict,data_file\n");
    EXPECT_EQ(results_log_text(r, false), csv_line(r, results_log_fields()));
    EXPECT_EQ(results_log_name(r.time), "results-2026-12-15.csv");
}

TEST(CaptureRecord, PartIdsAreQuotedAndEscapedWhereTheirFormatNeedsIt) {
    const CaptureRecord r = record({100, MODE_DC_X1}, judgment(false, false, 0, 0), "lot \"7\", tray\t2\\");
    const std::string csv = csv_line(r, results_log_fields());
    EXPECT_NE(csv.find(",\"lot \"\"7\"\", tray\t2\\\","), std::string::npos) << csv;
    const std::string json = json_line(r, stream_fields());
    EXPECT_NE(json.find("\"part\":\"lot \\\"7\\\", tray\\u00092\\\\\""), std::string::npos) << json;
}

TEST(CaptureRecord, StreamLineInJsonHasNumbersFlagsAndNulls) {
    CaptureRecord r = record({-32768, MODE_DC_X1, true}, judgment(true, false, 10.0f, 50.0f));
    r.sampleIndex = 7;
    EXPECT_EQ(json_line(r, stream_fields()),
              "{\"time\":\"2026-12-15T10:27:41.123+01:00\",\"station\":\"line-3_east\",\"data_file\":"
              "\"R261215-1027-41.csv\",\"index\":7,\"value_mT\":null,\"pole\":\"S\",\"mode\":\"DCx1\","
              "\"over_range\":true,\"capture\":true,\"part\":\"A-0100\",\"verdict\":\"NG\"}\n");
    r.captured = false;
    // Replacing the whole reading also clears its over-range flag. NG fits the new reading too,
    // since 5.6 in magnitude is under the lower limit of 10.0. Flags that JSON writes as true and
    // false are 1 and 0 in CSV.
    r.reading = {-56, MODE_DC_X1};
    EXPECT_EQ(csv_line(r, stream_fields()),
              "2026-12-15T10:27:41.123+01:00,line-3_east,R261215-1027-41.csv,7,-5.6,S,DCx1,0,0,A-0100,NG\n");
}

// The offset is given in seconds: -12600 becomes -03:30, with the sign written once and the
// minutes taken from the magnitude. Zero is written +00:00, not Z.
TEST(CaptureRecord, TimeWithMillisecondsAndOffset) {
    const struct {
        CaptureTime time;
        const char* text;
    } cases[] = {
        {{2026, 1, 2, 3, 4, 5, 6, 0}, "2026-01-02T03:04:05.006+00:00"},
        {{2026, 7, 1, 23, 59, 59, 999, -(3 * 3600 + 1800)}, "2026-07-01T23:59:59.999-03:30"},
        {{2026, 12, 15, 10, 27, 41, 123, 5 * 3600 + 2700}, "2026-12-15T10:27:41.123+05:45"},
    };
    for (const auto& c : cases) EXPECT_EQ(iso_time_text(c.time), c.text);
}

// Only the digits at the very end count, so the 3 in "lot 3 tray 09" stays. Leading zeros keep the
// width, as 0099 to 0100, and a number of nines grows by a digit. A part without a trailing number
// comes back unchanged.
TEST(CaptureRecord, NextPartCountsUpItsTrailingNumber) {
    const struct {
        const char* part;
        const char* next;
    } cases[] = {
        {"A-0099", "A-0100"}, {"A-0100", "A-0101"}, {"7", "8"},     {"X-99", "X-100"}, {"999", "1000"},
        {"lot 3 tray 09", "lot 3 tray 10"},         {"A-1b", "A-1b"}, {"", ""},        {"magnet", "magnet"},
    };
    for (const auto& c : cases) EXPECT_EQ(next_part_id(c.part), c.next) << c.part;
}

TEST(CaptureRecord, StationNames) {
    for (const char* good : {"line-3_east", "A", "station7"}) EXPECT_EQ(station_problem(good), "") << good;
    for (const char* bad : {"", "line 3", "a.b", "ü", "a/b", "a,b"}) EXPECT_NE(station_problem(bad), "") << bad;
    // 65 characters are one too many even when each of them is allowed.
    EXPECT_NE(station_problem(std::string(65, 'a')), "");
    // A host name is cut at its first dot, a space becomes '-', and an empty name falls back to
    // "station".
    EXPECT_EQ(station_from_host_name("lab-pc.example.org"), "lab-pc");
    EXPECT_EQ(station_from_host_name("lab pc"), "lab-pc");
    EXPECT_EQ(station_from_host_name(""), "station");
    // The exact replacement is left open here; what must hold is that a derived name passes the
    // station check.
    EXPECT_EQ(station_problem(station_from_host_name("weird!host name")), "");
}

}  // namespace
}  // namespace vx::test
