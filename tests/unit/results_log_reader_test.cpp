// Reading a results log back for the viewer of a data file.
#include <gtest/gtest.h>

#include "record/result_record.h"
#include "record/results_log_reader.h"
#include "tests/support/judged_record.h"

namespace vx::test {
namespace {

TEST(ResultsLogReader, FindsTheCapturesOfOneFileByTheHeadersNames) {
    // Written as the log writes it: a part with a comma and a quote in it.
    Judgment j;
    j.on = true;
    j.minimum = 10.0f;
    j.maximum = 50.0f;
    // The log's records: each file named by its own lines, the captures by run and file number.
    ResultRecord file = {};
    file.kind = RecordKind::FileWritten;
    file.run = "RUN-A";
    file.fileNumber = 1;
    file.dataFile = "R261218-1027-00.csv";
    ResultRecord otherFile = file;
    otherFile.fileNumber = 2;
    otherFile.dataFile = "R261218-0900-00.csv";
    ResultRecord first = judged_record(ShownReading{234, MODE_DC_X1, false}, j);
    first.time = {2026, 12, 18, 10, 27, 41, 123, 3600};
    first.part = "P,1 \"b\"";
    first.run = "RUN-A";
    first.fileNumber = 1;
    first.index = 3;
    ResultRecord other = first;
    other.fileNumber = 2;
    ResultRecord otherRun = first;
    otherRun.run = "RUN-B";
    ResultRecord loose = first;
    loose.fileNumber = 0;
    loose.index = 0;
    ResultRecord second = first;
    second.part = "P-2";
    second.index = 7;
    std::string log = csv_header(record_fields());
    for (const ResultRecord* r : {&file, &first, &other, &otherRun, &loose, &otherFile, &second})
        log += csv_line(*r, record_fields());
    log += "a line cut short,\n";
    const std::vector<LoggedCapture> found = logged_captures_of(log, "R261218-1027-00.csv");
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].index, 3);
    EXPECT_EQ(found[0].time, "2026-12-18T10:27:41.123+01:00");
    EXPECT_EQ(found[0].part, "P,1 \"b\"");
    EXPECT_EQ(found[0].value, "23.4");
    EXPECT_EQ(found[0].verdict, "OK");
    EXPECT_EQ(found[1].index, 7);
    EXPECT_EQ(found[1].part, "P-2");

    // An earlier version's log names the file on each line and no sample: its
    // lines are the file's captures in order, when they match one for one.
    const std::string earlier = "time,part,value_mT,verdict,data_file\n"
                                "2026-12-18T10:00:00.000+01:00,A,1.0,OK,R261218-1027-00.csv\n"
                                "2026-12-18T10:01:00.000+01:00,B,2.0,NG,R261218-1027-00.csv\n";
    std::vector<LoggedCapture> old = logged_captures_of(earlier, "R261218-1027-00.csv");
    ASSERT_EQ(old.size(), 2u);
    EXPECT_EQ(old[0].index, 0);
    number_in_order(old, {3, 5, 7});
    EXPECT_EQ(old[0].index, 0) << "three captures in the file, two lines";
    number_in_order(old, {3, 7});
    EXPECT_EQ(old[0].index, 3);
    EXPECT_EQ(old[1].index, 7);

    // Columns added later, and in another order, are found by name.
    const std::string later = "operator,data_file,index,time,part,value_mT,verdict,lot\r\n"
                              "Ann,R261218-1027-00.csv,4,2026-12-18T11:00:00.000+01:00,X-9,-12.5,NG,L7\r\n";
    const std::vector<LoggedCapture> byName = logged_captures_of(later, "R261218-1027-00.csv");
    ASSERT_EQ(byName.size(), 1u);
    EXPECT_EQ(byName[0].index, 4);
    EXPECT_EQ(byName[0].part, "X-9");
    EXPECT_EQ(byName[0].value, "-12.5");
    // A day's log begun by the release before the context columns, and lines of
    // this release after its header: read by the columns both know.
    const std::string earlierHeader =
        "kind,time,station,run,seq,file_number,index,part,value_mT,pole,mode,over_range,judgment,lower_mT,upper_mT,"
        "verdict,data_file,samples\n";
    ResultRecord withContext = second;
    withContext.context = RecordContext{"Ann", "VX-0042", "2027-03-31", "L7"};
    const std::string mixed = earlierHeader + csv_line(file, record_fields()) + csv_line(withContext, record_fields());
    const std::vector<LoggedCapture> fromMixed = logged_captures_of(mixed, "R261218-1027-00.csv");
    ASSERT_EQ(fromMixed.size(), 1u);
    EXPECT_EQ(fromMixed[0].part, "P-2");
    EXPECT_EQ(fromMixed[0].index, 7);
    // And a line of that release in a log this release began.
    std::string earlierLine = csv_line(second, record_fields());
    earlierLine.erase(earlierLine.size() - 1 - (record_fields().size() - 18));  // its last 8 empty columns
    earlierLine += "\n";
    const std::string newer = csv_header(record_fields()) + csv_line(file, record_fields()) + earlierLine;
    const std::vector<LoggedCapture> fromNewer = logged_captures_of(newer, "R261218-1027-00.csv");
    ASSERT_EQ(fromNewer.size(), 1u) << newer;
    EXPECT_EQ(fromNewer[0].part, "P-2");

    // A log without the columns gives nothing rather than a guess.
    EXPECT_TRUE(logged_captures_of("time,part\n2026-12-18T11:00:00,X\n", "R261218-1027-00.csv").empty());
}

}  // namespace
}  // namespace vx::test
