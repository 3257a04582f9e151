// A result as the results log and the recorder's stream write it: one
// record, one set of rules for its text.
#include <gtest/gtest.h>

#include <string>

#include "record/result_record.h"
#include "record/results_log.h"

namespace vx::test {
namespace {

// Pins down the exact text of a result record as a CSV line and as a JSON line, along with the
// helpers behind its columns: comparing judgments, writing times, counting up part IDs and
// checking station names. Two small builders make a judgment and a capture with fixed time, run
// and numbering, so an expected line varies only in what a case changes. A test fills a record,
// hands it with record_fields() to csv_line or json_line, and compares the result with literal
// text. Renaming, moving or reformatting a column therefore means changing these literals as well.
Judgment judgment(bool on, bool byPolarity, float minimum, float maximum, int digits = 1) {
    Judgment j;
    j.on = on;
    j.byPolarity = byPolarity;
    j.minimum = minimum;
    j.maximum = maximum;
    j.range.digits = digits;
    return j;
}

// A start time, a slash and a tag. Records of one run share this id, while each has a time of its
// own, such as 10:27:41.123 in the captures below.
constexpr const char* kRun = "2026-12-15T10:20:00.000+01:00/4812";

// A capture stored as the 7th sample of the run's second file.
ResultRecord record(ShownReading reading, const Judgment& j, std::string part = "A-0100") {
    // The kind is not set here, so the expected lines also rely on a new ResultRecord being a
    // capture.
    ResultRecord r;
    // The last two numbers are milliseconds and the offset from UTC in seconds: 123 and 3600 come
    // out as ".123+01:00".
    r.time = LocalTime{2026, 12, 15, 10, 27, 41, 123, 3600};
    r.station = "line-3_east";
    r.part = std::move(part);
    r.run = kRun;
    r.seq = 3;
    r.fileNumber = 2;
    r.index = 7;
    // One judgment fills the limit columns here and decides the verdict in the next call, so a
    // line cannot show limits other than those its reading was judged by.
    set_judgment(r, j);
    set_reading(r, reading, pole_of(reading), judge_value(reading.counts, reading.overRange, reading.mode, j));
    return r;
}

// The members every JSON line ends with where the user named no one and no lot.
const std::string kNoContextJson = ",\"operator\":\"\",\"meter\":\"\",\"calibration_due\":\"\",\"lot\":\"\","
                                   "\"old_mode\":\"\",\"old_judgment\":\"\",\"old_lower_mT\":null,\"old_upper_mT\":null";

// What every line of a capture in the tests below begins with.
const std::string kCaptureStart =
    std::string("capture,2026-12-15T10:27:41.123+01:00,line-3_east,") + kRun + ",3,2,7,A-0100,";

TEST(ResultRecord, ResultsLogLineForEachKindOfReading) {
    struct Case {
        const char* name;
        ShownReading reading;
        Judgment judgment;
        const char* rest;  // after the part
    };
    // The mode scales the counts: -1001 at DC x10 is -10.01, below the signed limit of -5.00,
    // hence NG. 1234 at DC x1 is 123.4, between 100.0 and 150.0, hence OK. In the fourth case the
    // last flag makes 23680 counts at AC x1 read 236.8 instead of 2368.0. Over range leaves the
    // value empty but still gives a pole and NG.
    const Case cases[] = {
        {"DC x1 north, judged by magnitude", {1234, MODE_DC_X1}, judgment(true, false, 100.0f, 150.0f),
         "123.4,N,DCx1,0,magnitude,100.0,150.0,OK,,,,,,,,,,\n"},
        {"DC x10 south, judged by sign", {-1001, MODE_DC_X10}, judgment(true, true, -5.0f, 5.0f, 2),
         "-10.01,S,DCx10,0,signed,-5.00,5.00,NG,,,,,,,,,,\n"},
        {"AC unsigned, judgment off: no limits, no verdict", {2345, MODE_AC_X10}, judgment(false, false, 1.0f, 2.0f),
         "23.45,,AC,0,off,,,,,,,,,,,,,\n"},
        {"AC x1 range in the display's digits", {23680, MODE_AC_X1, false, true}, judgment(false, false, 0, 0),
         "236.8,,AC,0,off,,,,,,,,,,,,,\n"},
        {"over range: no value, NG", {-32768, MODE_DC_X1, true}, judgment(true, false, 10.0f, 50.0f),
         ",S,DCx1,1,magnitude,10.0,50.0,NG,,,,,,,,,,\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(csv_line(record(c.reading, c.judgment), record_fields()), kCaptureStart + c.rest);
    }
}

// Captures leave data_file empty, so the run's id and the file number are what link them to a
// file. These two kinds of line supply the name for that pair.
TEST(ResultRecord, AFilesLinesTieItsNumberInTheRunToItsName) {
    ResultRecord file;
    file.kind = RecordKind::FileStarted;
    file.time = LocalTime{2026, 12, 15, 10, 20, 0, 5, 3600};
    file.station = "line-3_east";
    file.run = kRun;
    file.fileNumber = 1;
    file.dataFile = "R261215-1020-00.csv";
    EXPECT_EQ(csv_line(file, record_fields()), std::string("file_started,2026-12-15T10:20:00.005+01:00,line-3_east,") +
                                                  kRun + ",,1,,,,,,,,,,,R261215-1020-00.csv,,,,,,,,,\n");
    // The same record is reused, so station, run, time and file number carry over from the line
    // above.
    file.kind = RecordKind::FileWritten;
    file.dataFile = "C261215-1020-00.csv";
    file.samples = 12000;
    // Only the mode of the reading is given. The mode column is filled while value and over_range
    // stay null, and the unset seq and index are null too, not 0.
    file.reading.mode = MODE_DC_X10;
    EXPECT_EQ(json_line(file, record_fields()),
              std::string("{\"kind\":\"file_written\",\"time\":\"2026-12-15T10:20:00.005+01:00\",\"station\":\"line-3_east\","
                          "\"run\":\"") + kRun +
                  "\",\"seq\":null,\"file_number\":1,\"index\":null,\"part\":\"\",\"value_mT\":null,\"pole\":\"\","
                  "\"mode\":\"DCx10\",\"over_range\":null,\"judgment\":\"\",\"lower_mT\":null,\"upper_mT\":null,"
                  "\"verdict\":\"\",\"data_file\":\"C261215-1020-00.csv\",\"samples\":12000" + kNoContextJson + "}\n");
}

TEST(ResultRecord, ResultsLogStartsWithItsHeaderOnce) {
    const ResultRecord r = record({100, MODE_DC_X1}, judgment(false, false, 0, 0));
    // The flag alone decides whether the header is put in front; the record's own line is the same
    // either way.
    EXPECT_EQ(results_log_text(r, true),
              "kind,time,station,run,seq,file_number,index,part,value_mT,pole,mode,over_range,judgment,lower_mT,"
              "upper_mT,verdict,data_file,samples,operator,meter,calibration_due,lot,old_mode,old_judgment,old_lower_mT,"
              "old_upper_mT\n" + csv_line(r, record_fields()));
    EXPECT_EQ(results_log_text(r, false), csv_line(r, record_fields()));
    // The day in the name comes from the record's local time, so the record's date picks the log
    // it belongs to.
    EXPECT_EQ(results_log_name(r.time), "results-2026-12-15.csv");
}

TEST(ResultRecord, PartIdsAreQuotedAndEscapedWhereTheirFormatNeedsIt) {
    // The part holds a comma, quotes, a tab and a final backslash, which the two formats treat
    // differently.
    const ResultRecord r = record({100, MODE_DC_X1}, judgment(false, false, 0, 0), "lot \"7\", tray\t2\\");
    const std::string csv = csv_line(r, record_fields());
    // CSV wraps the field in quotes and doubles those inside it; the tab and the backslash go
    // through unchanged.
    EXPECT_NE(csv.find(",\"lot \"\"7\"\", tray\t2\\\","), std::string::npos) << csv;
    const std::string json = json_line(r, record_fields());
    EXPECT_NE(json.find("\"part\":\"lot \\\"7\\\", tray\\u00092\\\\\""), std::string::npos) << json;
}

TEST(ResultRecord, StreamLineInJsonHasNumbersFlagsAndNulls) {
    // JSON writes over_range as true where CSV writes 1, and a missing value as null where CSV
    // leaves the column empty. The limits are bare numbers that keep their decimal, 10.0 and 50.0.
    ResultRecord r = record({-32768, MODE_DC_X1, true}, judgment(true, false, 10.0f, 50.0f));
    EXPECT_EQ(json_line(r, record_fields()),
              std::string("{\"kind\":\"capture\",\"time\":\"2026-12-15T10:27:41.123+01:00\",\"station\":\"line-3_east\","
                          "\"run\":\"") + kRun +
                  "\",\"seq\":3,\"file_number\":2,\"index\":7,\"part\":\"A-0100\",\"value_mT\":null,\"pole\":\"S\","
                  "\"mode\":\"DCx1\",\"over_range\":true,\"judgment\":\"magnitude\",\"lower_mT\":10.0,"
                  "\"upper_mT\":50.0,\"verdict\":\"NG\",\"data_file\":\"\",\"samples\":null" + kNoContextJson + "}\n");
    // Turning the capture into a sample keeps its judgment columns, run and numbering; only kind,
    // part and reading change.
    r.kind = RecordKind::Sample;
    r.part.clear();
    // Pole and verdict are passed in, not worked out by set_reading. They agree with the reading:
    // -56 counts are -5.6, whose magnitude is below 10.0. The new reading also takes over_range
    // back to 0.
    set_reading(r, {-56, MODE_DC_X1}, Pole::S, Verdict::Ng);
    EXPECT_EQ(csv_line(r, record_fields()), std::string("sample,2026-12-15T10:27:41.123+01:00,line-3_east,") + kRun +
                                              ",3,2,7,,-5.6,S,DCx1,0,magnitude,10.0,50.0,NG,,,,,,,,,,\n");
}

// The first member has quotes and a comma, so it needs quoting in CSV and escaping in JSON.
const RecordContext kContext{"Ann \"B\", QA", "VX-0042", "2027-03-31", "L7"};

TEST(ResultRecord, EveryKindOfRecordCarriesWhoJudgedWithWhichMeterOnWhichLot) {
    ResultRecord capture = record({1234, MODE_DC_X1}, judgment(true, false, 100.0f, 150.0f));
    capture.context = kContext;
    ResultRecord file;
    file.kind = RecordKind::FileWritten;
    file.context = kContext;
    ResultRecord judged;
    judged.kind = RecordKind::Judgment;
    judged.context = kContext;
    for (const ResultRecord* r : {&capture, &file, &judged}) {
        const std::string line = csv_line(*r, record_fields());
        // The commas at both ends of the searched text make sure that the four columns are whole
        // and stand side by side.
        EXPECT_NE(line.find(",\"Ann \"\"B\"\", QA\",VX-0042,2027-03-31,L7,"), std::string::npos) << line;
        const std::string json = json_line(*r, record_fields());
        EXPECT_NE(json.find("\"operator\":\"Ann \\\"B\\\", QA\",\"meter\":\"VX-0042\",\"calibration_due\":\"2027-03-31\","
                            "\"lot\":\"L7\""),
                  std::string::npos)
            << json;
    }
}

TEST(ResultRecord, AJudgmentRecordGivesTheJudgmentInForceAndWhatItReplaced) {
    const JudgedBy magnitude{JudgmentKind::Magnitude, MODE_DC_X1, 10.0f, 50.0f, 1};
    const JudgedBy narrower{JudgmentKind::Magnitude, MODE_DC_X1, 10.0f, 45.0f, 1};
    const JudgedBy signedX10{JudgmentKind::Signed, MODE_DC_X10, -5.0f, 5.0f, 2};
    // This one still carries a mode and limits, so the lines below show that a judgment switched
    // off does not write them.
    const JudgedBy off{JudgmentKind::Off, MODE_DC_X10, -5.0f, 5.0f, 2};
    struct Case {
        const char* name;
        JudgedBy now;
        std::optional<JudgedBy> before;
        const char* judgmentColumns;  // mode to upper_mT
        const char* oldColumns;       // old_mode to old_upper_mT
    };
    // The empty column between mode and judgment is over_range, which a judgment record does not
    // fill; the old columns have no such gap. Each side keeps its own decimals: going from x1 to
    // x10 writes -5.00 and 5.00 as new beside 10.0 and 45.0 as old.
    const Case cases[] = {
        {"the first of its run replaces nothing", magnitude, std::nullopt, "DCx1,,magnitude,10.0,50.0", ",,,"},
        {"a limit changed", narrower, magnitude, "DCx1,,magnitude,10.0,45.0", "DCx1,magnitude,10.0,50.0"},
        {"judged by sign in another mode", signedX10, narrower, "DCx10,,signed,-5.00,5.00", "DCx1,magnitude,10.0,45.0"},
        {"judgment off: no mode, no limits", off, signedX10, ",,off,,", "DCx10,signed,-5.00,5.00"},
        {"on again after off", magnitude, off, "DCx1,,magnitude,10.0,50.0", ",off,,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResultRecord r;
        r.kind = RecordKind::Judgment;
        r.time = LocalTime{2026, 12, 15, 10, 27, 41, 123, 3600};
        r.station = "line-3_east";
        r.run = kRun;
        r.seq = 2;
        r.context = kContext;
        set_judged_by(r, c.now);
        // Without a previous judgment the four old columns stay empty, which tells a run's first
        // judgment from one that replaced "off".
        r.previous = c.before;
        EXPECT_EQ(csv_line(r, record_fields()),
                  std::string("judgment,2026-12-15T10:27:41.123+01:00,line-3_east,") + kRun + ",2,,,,,," +
                      c.judgmentColumns + ",,,,\"Ann \"\"B\"\", QA\",VX-0042,2027-03-31,L7," + c.oldColumns + "\n");
    }
}

TEST(ResultRecord, AVerdictIsGivenByTheSameJudgmentOnlyWithTheSameKindModeAndLimits) {
    const JudgedBy base{JudgmentKind::Magnitude, MODE_DC_X1, 10.0f, 50.0f, 1};
    // Copies the base and changes the copy, so a case differs from it in one member only. The AC
    // case changes both sides because the base is a DC mode.
    const auto with = [&base](auto change) {
        JudgedBy other = base;
        change(other);
        return other;
    };
    const struct {
        const char* name;
        JudgedBy a, b;
        bool same;
    } cases[] = {
        {"identical", base, base, true},
        {"another lower limit", base, with([](JudgedBy& j) { j.lower = 10.1f; }), false},
        {"another upper limit", base, with([](JudgedBy& j) { j.upper = 49.9f; }), false},
        {"by sign", base, with([](JudgedBy& j) { j.kind = JudgmentKind::Signed; }), false},
        {"another mode", base, with([](JudgedBy& j) { j.mode = MODE_DC_X10; }), false},
        {"AC's two ranges are one mode", with([](JudgedBy& j) { j.mode = MODE_AC_X1; }),
         with([](JudgedBy& j) { j.mode = MODE_AC_X10; }), true},
        {"off: mode and limits play no part", JudgedBy{JudgmentKind::Off, MODE_DC_X1, 1.0f, 2.0f, 1},
         JudgedBy{JudgmentKind::Off, MODE_AC_X10, 3.0f, 4.0f, 2}, true},
    };
    for (const auto& c : cases) EXPECT_EQ(same_judgment(c.a, c.b), c.same) << c.name;
}

TEST(ResultRecord, TimeWithMillisecondsAndOffset) {
    // The offset is in seconds and its sign is written once, in front: -(3 * 3600 + 1800) is
    // -12600 and gives -03:30, with the minutes unsigned. Milliseconds are padded to three digits,
    // so 6 becomes .006.
    const struct {
        LocalTime time;
        const char* text;
    } cases[] = {
        {{2026, 1, 2, 3, 4, 5, 6, 0}, "2026-01-02T03:04:05.006+00:00"},
        {{2026, 7, 1, 23, 59, 59, 999, -(3 * 3600 + 1800)}, "2026-07-01T23:59:59.999-03:30"},
        {{2026, 12, 15, 10, 27, 41, 123, 5 * 3600 + 2700}, "2026-12-15T10:27:41.123+05:45"},
    };
    for (const auto& c : cases) EXPECT_EQ(iso_time_text(c.time), c.text);
}

TEST(ResultRecord, NextPartCountsUpItsTrailingNumber) {
    // Only digits at the very end count, so "lot 3 tray 09" keeps its 3. Leading zeros hold the
    // width, 0099 to 0100, and a number of nines grows by a digit, 999 to 1000. A part without a
    // trailing number, the empty one included, comes back unchanged, so successive captures would
    // then share it.
    const struct {
        const char* part;
        const char* next;
    } cases[] = {
        {"A-0099", "A-0100"}, {"A-0100", "A-0101"}, {"7", "8"},     {"X-99", "X-100"}, {"999", "1000"},
        {"lot 3 tray 09", "lot 3 tray 10"},         {"A-1b", "A-1b"}, {"", ""},        {"magnet", "magnet"},
    };
    for (const auto& c : cases) EXPECT_EQ(next_part_id(c.part), c.next) << c.part;
}

TEST(ResultRecord, StationNames) {
    // An empty answer means the name is accepted; otherwise the text says what is wrong.
    for (const char* good : {"line-3_east", "A", "station7"}) EXPECT_EQ(station_problem(good), "") << good;
    for (const char* bad : {"", "line 3", "a.b", "ü", "a/b", "a,b"}) EXPECT_NE(station_problem(bad), "") << bad;
    EXPECT_NE(station_problem(std::string(65, 'a')), "");
    // The host name is cut at its first dot, a space becomes a hyphen, and an empty name falls
    // back to "station".
    EXPECT_EQ(station_from_host_name("lab-pc.example.org"), "lab-pc");
    EXPECT_EQ(station_from_host_name("lab pc"), "lab-pc");
    EXPECT_EQ(station_from_host_name(""), "station");
    // Whatever the replacement does with odd characters, its result has to pass the same check as
    // a name typed by hand.
    EXPECT_EQ(station_problem(station_from_host_name("weird!host name")), "");
}

}  // namespace
}  // namespace vx::test
