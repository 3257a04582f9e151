// One record per sample and capture, judged once: the window, the results
// log, a publisher's message and the data file all say what the session
// judged, in the reading's own scale and by the limits of the file it went into.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "posix/posix_results_log.h"
#include "publish/station_publisher.h"
#include "record/data_file_reader.h"
#include "tests/support/fake_outbox.h"
#include "tests/support/fakes.h"
#include "tests/support/memory_results_log.h"
#include "window/colours.h"
#include "window/control_ids.h"

namespace vx::test {
namespace {

constexpr const char* kFirstFile = "/data/VX-350lab/R240303-0905-07.csv";

// The window's session with every consumer of its records attached.
struct RecordedRig {
    RecordedRig() {
        rig.session.keepResults(results);
        rig.session.addObserver(publisher);
        outbox.online = true;
    }
    // The data file's sample lines, as read back.
    DataFileRead file() const { return read_data_file(rig.files.files.at(kFirstFile)); }
    std::string resultsLog() { return results.files["results-2024-03-03.csv"]; }
    std::string lastMessage(const std::string& topic) const {
        for (auto it = outbox.sent.rbegin(); it != outbox.sent.rend(); ++it)
            if (it->topic == topic) return it->payload;
        return "";
    }

    EventLog events;
    TestRig rig{&events};
    MemoryResultsLog results;
    FakeOutbox outbox;
    std::vector<std::string> told;
    StationPublisher publisher{outbox, "line-1", rig.clock, [this](const std::string& line, bool) { told.push_back(line); }};
};

TEST(OneRecord, AnAcX1ReadingBeforeADcX1StatusIsJudgedInItsOwnScale) {
    RecordedRig r;
    r.rig.meterReady(MODE_AC_X1);
    r.rig.session.setJudgment(JudgmentSettings{true, false, 100.0f, 200.0f});
    ASSERT_EQ(r.rig.session.startRun(RunSettings{1.0f, true}), RunStart::Started);
    // 150.0 mT in AC's x1 range, then the meter's MODE step to DC x1 in the same batch.
    r.rig.parse(readingFrame(1500, true) + statusFrame(onFlags(MODE_DC_X1)));
    ASSERT_TRUE(r.rig.session.capture());
    r.rig.presenter.showChanges();

    ASSERT_EQ(r.events.captures.size(), 1u);
    EXPECT_EQ(r.events.captures[0].verdict, Verdict::Ok);
    EXPECT_EQ(r.rig.ui.text(DISPLAY_CAPTURE), "150.0");
    EXPECT_EQ(r.rig.ui.color(INDICATOR_OK), kBlue);
    EXPECT_EQ(r.rig.ui.color(INDICATOR_NG), kGrey);
    EXPECT_NE(r.resultsLog().find(",150.0,,AC,0,magnitude,100.0,200.0,OK,"), std::string::npos) << r.resultsLog();
    EXPECT_NE(r.lastMessage("vx350/line-1/capture").find("\"verdict\":\"OK\""), std::string::npos);
    r.rig.session.stopRun();
    const DataFileRead file = r.file();
    ASSERT_EQ(file.samples.size(), 1u);
    EXPECT_EQ(file.samples[0].verdict, Verdict::Ok);
    EXPECT_NE(r.rig.files.files.at(kFirstFile).find(" 1,   , 150.00 , OK , T ,\n"), std::string::npos);
}

TEST(OneRecord, AModeStepInTheBatchLeavesTheFilesLimitsForItsSample) {
    RecordedRig r;
    r.rig.meterReady(MODE_DC_X1);
    r.rig.session.setJudgment(JudgmentSettings{true, false, 10.0f, 500.0f});
    ASSERT_EQ(r.rig.session.startRun(RunSettings{1.0f, true}), RunStart::Started);
    r.rig.parse(readingFrame(1000));
    ASSERT_TRUE(r.rig.session.capture());
    // 400.0 mT in DC x1, then DC x10, whose range holds the upper limit to 300.
    r.rig.parse(readingFrame(4000) + statusFrame(onFlags(MODE_DC_X10)));
    ASSERT_FLOAT_EQ(r.rig.session.judgment().maximum, 300.0f);
    ASSERT_TRUE(r.rig.session.capture());
    r.rig.presenter.showChanges();

    const ResultRecord& record = r.events.captures.back();
    EXPECT_EQ(record.verdict, Verdict::Ok);
    EXPECT_FLOAT_EQ(record.upper, 500.0f) << "the limits the file was begun with";
    EXPECT_EQ(record.index, 2);
    EXPECT_EQ(r.rig.ui.color(INDICATOR_OK), kBlue);
    const std::string message = r.lastMessage("vx350/line-1/capture");
    EXPECT_NE(message.find("\"judgment\":\"magnitude\",\"lower_mT\":10.0,\"upper_mT\":500.0,\"verdict\":\"OK\""),
              std::string::npos)
        << message;
    EXPECT_NE(r.resultsLog().find(",400.0,N,DCx1,0,magnitude,10.0,500.0,OK,"), std::string::npos) << r.resultsLog();
    r.rig.session.stopRun();
    const DataFileRead file = r.file();
    ASSERT_EQ(file.samples.size(), 2u);
    EXPECT_EQ(file.samples[1].verdict, Verdict::Ok);
}

TEST(OneRecord, AnOverRangeCaptureOfZeroKeepsThePoleSInItsFile) {
    RecordedRig r;
    r.rig.meterReady(MODE_DC_X1);
    r.rig.session.setJudgment(JudgmentSettings{true, false, 10.0f, 50.0f});
    ASSERT_EQ(r.rig.session.startRun(RunSettings{1.0f, true}), RunStart::Started);
    r.rig.parse(readingFrame(0) + statusFrame(onFlags(MODE_DC_X1, STATUS_OVER_RANGE)));
    ASSERT_TRUE(r.rig.session.capture());
    EXPECT_EQ(r.rig.session.run().samples[0], -1500000);
    EXPECT_EQ(r.events.captures.back().pole, Pole::S);
    EXPECT_NE(r.resultsLog().find(",,S,DCx1,1,magnitude,10.0,50.0,NG,"), std::string::npos) << r.resultsLog();
    r.rig.session.stopRun();
    EXPECT_NE(r.rig.files.files.at(kFirstFile).find(" 1, S , -----, NG , T ,\n"), std::string::npos);
}

// Every sample and capture takes the next seq of its run, and names its file by number.
TEST(OneRecord, SeqCountsEverySampleAndCaptureOfTheRun) {
    RecordedRig r;
    r.rig.meterReady(MODE_DC_X1);
    r.rig.session.toggleTrigger();
    ASSERT_TRUE(r.rig.session.capture("before"));
    ASSERT_EQ(r.rig.session.startRun(RunSettings{0.1f, false}), RunStart::Started);
    for (int tick = 0; tick < 10; ++tick) {
        r.rig.receive(readingFrame(static_cast<int16_t>(100 + tick)));
        if (tick % 3 == 0) ASSERT_TRUE(r.rig.session.capture());
    }
    r.rig.session.stopRun();
    const std::string before = r.events.captures[0].run;
    ASSERT_FALSE(r.events.samples.empty());
    const std::string run = r.events.samples[0].run;
    EXPECT_NE(run, before) << "a run counts under its own id";
    for (size_t i = 0; i < r.events.samples.size(); ++i) {
        const ResultRecord& stored = r.events.samples[i];
        EXPECT_EQ(stored.run, run);
        EXPECT_EQ(stored.seq, static_cast<int64_t>(i + 1));
        EXPECT_EQ(stored.fileNumber, 1);
        EXPECT_EQ(stored.index, static_cast<int>(i + 1));
    }
    EXPECT_EQ(r.events.runStates, (std::vector<RunState>{RunState::Recording, RunState::Idle}));
}

// Who judged with which meter on which lot goes into every record and every
// message; the judgment a run starts with and each change of it are records
// and durable messages of their own, numbered in the run apart from its samples.
TEST(OneRecord, ContextAndJudgmentGoIntoEveryRecordAndMessage) {
    RecordedRig r;
    r.rig.meterReady(MODE_DC_X1);
    r.rig.session.setRecordContext(RecordContext{"Ann", "VX-0042", "2027-03-31", "L7"});
    r.rig.session.setJudgment(JudgmentSettings{true, false, 10.0f, 500.0f});
    ASSERT_EQ(r.rig.session.startRun(RunSettings{1.0f, true}), RunStart::Started);
    r.rig.parse(readingFrame(1000));
    ASSERT_TRUE(r.rig.session.capture());
    r.rig.parse(statusFrame(onFlags(MODE_DC_X10)));  // 500 mT is beyond DC x10: the limit follows
    r.rig.session.stopRun();

    const std::string context = R"("operator":"Ann","meter":"VX-0042","calibration_due":"2027-03-31","lot":"L7")";
    std::vector<std::string> judgments;
    for (const ArrivedMessage& m : r.outbox.sent) {
        if (m.topic == "vx350/line-1/judgment") judgments.push_back(m.payload);
        if (m.topic != "vx350/line-1/reading" && m.topic != "vx350/line-1/status") {
            EXPECT_NE(m.payload.find(context), std::string::npos) << m.topic << " " << m.payload;
        }
    }
    ASSERT_EQ(judgments.size(), 2u);
    const std::string run = r.events.captures.at(0).run;
    EXPECT_NE(judgments[0].find("\"run\":\"" + run + "\",\"seq\":1," + context +
                                R"(,"mode":"DCx1","judgment":"magnitude","lower_mT":10.0,"upper_mT":500.0,)"
                                R"("old_mode":"","old_judgment":"","old_lower_mT":null,"old_upper_mT":null})"),
              std::string::npos)
        << judgments[0];
    EXPECT_NE(judgments[1].find(R"("seq":2,)" + context +
                                R"(,"mode":"DCx10","judgment":"magnitude","lower_mT":10.00,"upper_mT":300.00,)"
                                R"("old_mode":"DCx1","old_judgment":"magnitude","old_lower_mT":10.0,"old_upper_mT":500.0})"),
              std::string::npos)
        << judgments[1];
    EXPECT_EQ(r.events.captures.at(0).seq, 1) << "the run's captures are numbered apart from its judgments";
    const std::string log = r.resultsLog();
    EXPECT_NE(log.find(",DCx10,,magnitude,10.00,300.00,,,,Ann,VX-0042,2027-03-31,L7,DCx1,magnitude,10.0,500.0\n"),
              std::string::npos)
        << log;
}

// While the meter is away the session still ends its ticks: the publisher
// takes its outbox's news there, which is where a lost broker is tried again.
TEST(OneRecord, ThePublishersConnectionIsLookedAfterWhileTheMeterIsAway) {
    RecordedRig r;
    r.rig.meterReady(MODE_DC_X1);
    r.rig.com.failOn("bytesWaiting");
    r.rig.ui.tick();
    ASSERT_FALSE(r.rig.session.linkLoss().empty());
    const int before = r.outbox.newsTaken;
    r.outbox.news = {true, {"connected to the broker at mqtt://broker.lab:1883"}};
    for (int tick = 0; tick < 5; ++tick) r.rig.session.tick();
    EXPECT_EQ(r.outbox.newsTaken, before + 5);
    ASSERT_FALSE(r.told.empty());
    EXPECT_EQ(r.told.back(), "publishing: connected to the broker at mqtt://broker.lab:1883");
}

TEST(OneRecord, TheResultsLogMakesItsFolderForACaptureBeforeAnyRun) {
    const auto dir = std::filesystem::temp_directory_path() / ("one_record_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);  // the data folder's parent, as a home folder is
    PosixResultsLog log((dir / "VX-350lab").string());
    ResultRecord record;
    record.time = LocalTime{2026, 12, 18, 8, 0, 0};
    record.part = "P-1";
    std::string error;
    ASSERT_TRUE(log.append(record, error)) << error;
    ASSERT_TRUE(std::filesystem::exists(log.pathFor(record)));
    EXPECT_EQ(std::filesystem::file_size(log.pathFor(record)),
              results_log_text(record, true).size());
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vx::test
