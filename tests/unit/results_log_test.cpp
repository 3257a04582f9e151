// Every capture of a session goes into the results log before it is told,
// with its part ID, its verdict and the data file that keeps it.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/fakes.h"
#include "record/results_log_reader.h"
#include "tests/support/memory_results_log.h"

namespace vx::test {
namespace {

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// What an observer finds in the log at the moment it is told of a capture.
struct LogWatcher : SessionObserver {
    MemoryResultsLog* log = nullptr;
    std::vector<size_t> linesWhenTold;
    std::vector<std::string> notices, nextParts;
    void captureJudged(const ResultRecord&) override {
        linesWhenTold.push_back(lines_of(log->files["results-2026-12-15.csv"]).size());
    }
    void notice(const Notice& notice) override { notices.emplace_back(notice.text); }
    void nextPartChanged(std::string_view part) override { nextParts.emplace_back(part); }
};

struct LoggedSession {
    FakeSerial com;
    SteppingClock clock;
    MemoryFiles files;
    MemoryResultsLog log;
    LogWatcher watcher;
    std::unique_ptr<Session> owned = std::make_unique<Session>(SessionServices{com, clock, files});
    Session& session = *owned;

    LoggedSession() {
        watcher.log = &log;
        session.addObserver(watcher);
        session.keepResults(log);
        session.setRunTag("4812");
        session.setStation("bench-2");
        parse_batch(session, statusFrame(onFlags()));
        session.setJudgment(JudgmentSettings{true, false, 10.0f, 50.0f});
    }
    void captureAt(int16_t counts, const char* part) {
        parse_batch(session, readingFrame(counts));
        ASSERT_TRUE(session.capture(part));
    }
};

TEST(ResultsLog, ThreeCapturesWithTheirPartsVerdictsTimesAndFile) {
    LoggedSession s;
    ASSERT_EQ(s.session.startRun(RunSettings{1.0f, true}), RunStart::Started);
    s.captureAt(234, "P-1");
    s.captureAt(-600, "P-2");
    s.captureAt(32767, "");
    s.session.stopRun();

    // The clock steps 0.25 s at every reading: the run's id, its judgment, its file's name, then each line.
    const std::string file = "R261215-1027-41.csv", run = "bench-2,2026-12-15T10:27:41.123+01:00/4812,";
    const std::string none = ",,,,,,,,";  // no operator, meter, lot; no judgment replaced
    EXPECT_EQ(lines_of(s.log.files["results-2026-12-15.csv"]),
              (std::vector<std::string>{
                  "kind,time,station,run,seq,file_number,index,part,value_mT,pole,mode,over_range,judgment,lower_mT,"
                  "upper_mT,verdict,data_file,samples,operator,meter,calibration_due,lot,old_mode,old_judgment,"
                  "old_lower_mT,old_upper_mT",
                  "judgment,2026-12-15T10:27:41.373+01:00," + run + "1,,,,,,DCx1,,magnitude,10.0,50.0,,," + none,
                  "file_started,2026-12-15T10:27:41.873+01:00," + run + ",1,,,,,,,,,,," + file + "," + none,
                  "capture,2026-12-15T10:27:42.123+01:00," + run + "1,1,1,P-1,23.4,N,DCx1,0,magnitude,10.0,50.0,OK,," + none,
                  "capture,2026-12-15T10:27:42.373+01:00," + run + "2,1,2,P-2,-60.0,S,DCx1,0,magnitude,10.0,50.0,NG,," + none,
                  "capture,2026-12-15T10:27:42.623+01:00," + run + "3,1,3,,,N,DCx1,1,magnitude,10.0,50.0,NG,," + none,
                  "file_written,2026-12-15T10:27:42.873+01:00," + run + ",1,,,,,DCx1,,,,,," + file + ",3" + none,
              }));
    // Each line was there before anyone was told of its capture.
    EXPECT_EQ(s.watcher.linesWhenTold, (std::vector<size_t>{4, 5, 6}));
    EXPECT_EQ(s.files.files.count("/data/VX-350lab/" + file), 1u);
}

TEST(ResultsLog, WithoutARunTheDataFileIsEmptyAndTheNextPartCountsUp) {
    LoggedSession s;
    s.session.toggleTrigger();
    s.session.setNextPart("A-0099");
    parse_batch(s.session, readingFrame(200));
    ASSERT_TRUE(s.session.capture());
    ASSERT_TRUE(s.session.capture());
    const std::vector<std::string> lines = lines_of(s.log.files["results-2026-12-15.csv"]);
    ASSERT_EQ(lines.size(), 4u);
    // The captures outside a run count under an id of their own, which begins with its judgment; no file keeps them.
    EXPECT_EQ(lines[1].substr(0, 9), "judgment,");
    EXPECT_EQ(lines[2], "capture,2026-12-15T10:27:41.623+01:00,bench-2,2026-12-15T10:27:41.123+01:00/4812,1,,,A-0099,"
                        "20.0,N,DCx1,0,magnitude,10.0,50.0,OK,,,,,,,,,,");
    EXPECT_NE(lines[3].find("/4812,2,,,A-0100,"), std::string::npos);
    EXPECT_EQ(s.session.nextPart(), "A-0101");
    EXPECT_EQ(s.watcher.nextParts, (std::vector<std::string>{"A-0099", "A-0100", "A-0101"}));
}

TEST(ResultsLog, ALogThatFailsIsToldOnceAndTheRunKeepsEveryCapture) {
    LoggedSession s;
    ASSERT_EQ(s.session.startRun(RunSettings{1.0f, true}), RunStart::Started);
    s.log.fail = true;
    s.captureAt(234, "P-1");
    s.captureAt(235, "P-2");
    ASSERT_EQ(s.watcher.notices.size(), 1u);
    EXPECT_NE(s.watcher.notices[0].find("/data/results-2026-12-15.csv: no space left on device"), std::string::npos);
    EXPECT_NE(s.watcher.notices[0].find("data file keeps it"), std::string::npos);
    // Once it works again, the next failure is told again.
    s.log.fail = false;
    s.captureAt(236, "P-3");
    s.log.fail = true;
    s.captureAt(237, "P-4");
    EXPECT_EQ(s.watcher.notices.size(), 2u);
    EXPECT_EQ(s.session.run().sampleCount, 4);
}

// Every change of the judgment while a run's id holds is a line of its own,
// numbered in the run apart from its captures; a run's first gives the
// judgment its verdicts start with.
TEST(ResultsLog, AChangeOfJudgmentIsALineOfItsOwnWithWhoChangedItAndTheOldValues) {
    LoggedSession s;
    s.session.setRecordContext(RecordContext{"Ann", "VX-0042", "2027-03-31", "L7"});
    s.session.toggleTrigger();
    s.captureAt(200, "P-1");
    s.session.enterMaximum(45.0f);
    s.session.setJudgment(JudgmentSettings{true, false, 10.0f, 45.0f});  // the same again: no line
    s.captureAt(200, "P-2");
    s.session.judgeSignedValues();
    parse_batch(s.session, statusFrame(onFlags(MODE_DC_X10)));  // the limits follow the mode
    s.session.setJudgmentOn(false);
    parse_batch(s.session, statusFrame(onFlags(MODE_DC_X1)));  // off: the mode plays no part
    ASSERT_EQ(s.session.startRun(RunSettings{1.0f, true}), RunStart::Started);

    std::vector<std::string> judgments;
    for (const std::string& line : lines_of(s.log.files["results-2026-12-15.csv"])) {
        const std::vector<std::string> f = csv_fields(line);
        ASSERT_EQ(f.size(), record_fields().size()) << line;
        if (f[0] == "capture") {
            EXPECT_EQ(f[18] + "," + f[19] + "," + f[20] + "," + f[21], "Ann,VX-0042,2027-03-31,L7");
        }
        // run's end, seq, new and old judgment, operator
        if (f[0] == "judgment")
            judgments.push_back(f[3].substr(f[3].size() - 4) + " " + f[4] + ": " + f[10] + " " + f[12] + " " + f[13] +
                                " " + f[14] + " <- " + f[22] + " " + f[23] + " " + f[24] + " " + f[25] + " by " + f[18]);
    }
    EXPECT_EQ(judgments, (std::vector<std::string>{
                             "4812 1: DCx1 magnitude 10.0 50.0 <-     by Ann",
                             "4812 2: DCx1 magnitude 10.0 45.0 <- DCx1 magnitude 10.0 50.0 by Ann",
                             "4812 3: DCx1 signed 10.0 45.0 <- DCx1 magnitude 10.0 45.0 by Ann",
                             "4812 4: DCx10 signed 10.00 45.00 <- DCx1 signed 10.0 45.0 by Ann",
                             "4812 5:  off   <- DCx10 signed 10.00 45.00 by Ann",
                             "4812 1:  off   <-     by Ann",
                         }));
}

}  // namespace
}  // namespace vx::test
