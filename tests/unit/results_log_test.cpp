// Every capture of a session goes into the results log before it is told,
// with its part ID, its verdict and the data file that keeps it.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/fakes.h"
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

    // The clock steps 0.25 s at every reading: the run's id, its file's name, then each line.
    const std::string file = "R261215-1027-41.csv", run = "bench-2,2026-12-15T10:27:41.123+01:00/4812,";
    EXPECT_EQ(lines_of(s.log.files["results-2026-12-15.csv"]),
              (std::vector<std::string>{
                  "kind,time,station,run,seq,file_number,index,part,value_mT,pole,mode,over_range,judgment,lower_mT,"
                  "upper_mT,verdict,data_file,samples",
                  "file_started,2026-12-15T10:27:41.623+01:00," + run + ",1,,,,,,,,,,," + file + ",",
                  "capture,2026-12-15T10:27:41.873+01:00," + run + "1,1,1,P-1,23.4,N,DCx1,0,magnitude,10.0,50.0,OK,,",
                  "capture,2026-12-15T10:27:42.123+01:00," + run + "2,1,2,P-2,-60.0,S,DCx1,0,magnitude,10.0,50.0,NG,,",
                  "capture,2026-12-15T10:27:42.373+01:00," + run + "3,1,3,,,N,DCx1,1,magnitude,10.0,50.0,NG,,",
                  "file_written,2026-12-15T10:27:42.623+01:00," + run + ",1,,,,,DCx1,,,,,," + file + ",3",
              }));
    // Each line was there before anyone was told of its capture.
    EXPECT_EQ(s.watcher.linesWhenTold, (std::vector<size_t>{3, 4, 5}));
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
    ASSERT_EQ(lines.size(), 3u);
    // The captures outside a run count under an id of their own; no file keeps them.
    EXPECT_EQ(lines[1], "capture,2026-12-15T10:27:41.373+01:00,bench-2,2026-12-15T10:27:41.123+01:00/4812,1,,,A-0099,"
                        "20.0,N,DCx1,0,magnitude,10.0,50.0,OK,,");
    EXPECT_NE(lines[2].find("/4812,2,,,A-0100,"), std::string::npos);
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

}  // namespace
}  // namespace vx::test
