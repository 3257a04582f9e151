// The journal of a run on the in-memory files: what goes into it while the
// run records, when it goes, and what the next start makes of it, whole or
// damaged.
#include <gtest/gtest.h>

#include <cstdio>

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>

#include "link/frame.h"
#include "record/journal_format.h"
#include "tests/support/fakes.h"
#include "tests/unit/meter_rig.h"

namespace vx {
namespace {

using test::onFlags;
using test::statusFrame;
using test::TestRig;

const std::string kDir = "/data/VX-350lab";
const std::string kFile = kDir + "/R240303-0905-07.csv";
const std::string kJournal = kFile + ".journal";
constexpr size_t kRecord = kJournalRecordBytes;

// A meter on and ready in `mode`: the window is operable.
void ready(TestRig& rig, uint8_t mode = MODE_DC_X1) { rig.receive(statusFrame(onFlags(mode))); }

void startRun(TestRig& rig, double cycleSeconds = 0.1) {
    rig.ui.enterValue(NUM_RECORD_CYCLE, cycleSeconds);
    ASSERT_TRUE(rig.ui.commit(SW_RECORD));
}

void stopRun(TestRig& rig) { ASSERT_TRUE(rig.ui.commit(SW_RECORD)); }

// Each value as the reading that the periodic sampling of the run takes next.
void sample(TestRig& rig, std::initializer_list<int32_t> values, uint8_t mode = MODE_DC_X1) {
    Readings& readings = rig.session.readings;
    for (int32_t v : values) {
        forget_queued_readings(readings);
        queue_reading(readings, v, mode);
        const auto before = rig.session.run.sampleCount;
        for (int tick = 0; tick < 600 && rig.session.run.sampleCount == before; ++tick) rig.session.samplingStep();
    }
}

void capture(TestRig& rig, int32_t latest, uint8_t mode = MODE_DC_X1, bool overRange = false) {
    rig.session.trigger.armed = true;
    rig.session.readings.latest = latest;
    rig.session.readings.latestMode = mode;
    rig.session.readings.overRange = overRange;
    rig.session.captureReading();
}

// Files by path.
using Folder = std::map<std::string, std::string>;

// A new start on a folder that holds `journals` and `files`.
struct NextStart {
    TestRig rig;
    explicit NextStart(const Folder& journals, const Folder& files = {}) {
        rig.files.journals = journals;
        rig.files.files = files;
        rig.session.recoverLeftRuns();
    }
    std::string popup() const {
        const auto& popups = rig.ui.popups();
        return popups.empty() ? "" : popups.back().title + "|" + popups.back().message;
    }
};

std::string recovered(const std::string& name, int samples, const std::string& more = "") {
    return "Recordings recovered|A recording that did not end was saved from its journal in " + kDir + ":\n" + name +
           ": " + std::to_string(samples) + " samples" + more;
}

// The journal of a DC x1 run at 0.1 s with these samples.
std::string journal_of(std::initializer_list<int32_t> values) {
    TestRig rig;
    ready(rig);
    startRun(rig);
    sample(rig, values);
    return rig.files.onlyJournal();
}

TEST(Journal, EachSampleGoesInAsItIsStoredAndTheJournalGoesOnceTheFileIsWritten) {
    TestRig rig;
    ready(rig);
    startRun(rig);
    EXPECT_TRUE(rig.files.journals.empty()) << "a run begins its journal with its first sample";

    sample(rig, {1234, -567});
    ASSERT_EQ(rig.files.journals.count(kJournal), 1u);
    const std::string& journal = rig.files.journals[kJournal];
    const size_t header = journal.find('\n') + 1;
    EXPECT_EQ(journal.substr(0, header).rfind("VX350-journal 1 name=R240303-0905-07.csv start=2024-03-03T09:05:07 "
                                              "mode=0 trigger-only=0 cycle=0.1 judge=0 min=0 max=0 polarity=0 crc=",
                                              0),
              0u)
        << journal;
    EXPECT_EQ(journal.substr(header, 15), "00001 +0001234 ");
    EXPECT_EQ(journal.size(), header + 2 * kRecord);
    EXPECT_EQ(journal.substr(header + kRecord, 15), "00002 -0000567 ");
    sample(rig, {89});
    EXPECT_EQ(rig.files.journals[kJournal].size(), header + 3 * kRecord);
    EXPECT_TRUE(rig.files.files.empty());

    stopRun(rig);
    EXPECT_EQ(rig.files.files.count(kFile), 1u);
    EXPECT_TRUE(rig.files.journals.empty());
    EXPECT_TRUE(rig.ui.popups().empty());
}

// The last step of each tick, without the meter's frames the read ticks would want.
void ticks(TestRig& rig, int count) {
    for (int tick = 0; tick < count; ++tick) rig.session.samplingStep();
}

TEST(Journal, ReachesTheDiskOnceASecondWhileSamplesComeIn) {
    TestRig rig;
    ready(rig);
    ASSERT_TRUE(rig.ui.toggleBox(CHECK_TRIG_ONLY));
    startRun(rig);
    ticks(rig, 30);
    EXPECT_EQ(rig.files.journalSyncs, 0) << "nothing written, nothing to sync";
    capture(rig, 100);
    capture(rig, 200);
    ticks(rig, 30);
    EXPECT_EQ(rig.files.journalSyncs, 1);
    capture(rig, 300);
    ticks(rig, 10);
    EXPECT_EQ(rig.files.journalSyncs, 2);
}

// The run's own write and the next start's write of the same journal give the same bytes.
TEST(Journal, TheNextStartWritesTheFileAsTheRunWould) {
    struct Case {
        const char* name;
        std::function<void(TestRig&)> run;
    };
    const Case cases[] = {
        {"DC x1 at 0.1 s, with a capture",
         [](TestRig& rig) {
             ready(rig);
             startRun(rig);
             sample(rig, {1234, -567, 0, 500000, -500000});
             capture(rig, 1500);
             sample(rig, {42});
         }},
        {"DC x10 at 1.0 s, judged by polarity",
         [](TestRig& rig) {
             ready(rig, MODE_DC_X10);
             ASSERT_TRUE(rig.ui.toggleBox(CHECK_JUDGMENT));
             ASSERT_TRUE(rig.ui.toggleBox(OPTION_POLARITY));
             rig.ui.enterValue(NUM_MIN, -12.5);
             rig.ui.enterValue(NUM_MAX, 50.25);
             startRun(rig, 1.0);
             sample(rig, {-1250, 5025, 5026, 32767}, MODE_DC_X10);
         }},
        {"AC, trigger only, judged",
         [](TestRig& rig) {
             ready(rig, MODE_AC_X1);
             ASSERT_TRUE(rig.ui.toggleBox(CHECK_JUDGMENT));
             rig.ui.enterValue(NUM_MAX, 100.0);
             ASSERT_TRUE(rig.ui.toggleBox(CHECK_TRIG_ONLY));
             startRun(rig);
             capture(rig, 12000, MODE_AC_X1);
             capture(rig, 1500, MODE_AC_X10);
             capture(rig, 500000, MODE_AC_X10, true);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestRig rig;
        ASSERT_NO_FATAL_FAILURE(c.run(rig));
        const Folder journals = rig.files.journals;  // as a kill would leave them
        stopRun(rig);
        ASSERT_EQ(rig.files.files.count(kFile), 1u);

        NextStart next(journals);

        EXPECT_EQ(next.rig.files.files, rig.files.files);
        EXPECT_TRUE(next.rig.files.journals.empty());
        EXPECT_EQ(next.popup(), recovered("R240303-0905-07.csv", rig.session.run.sampleCount));
        EXPECT_EQ(next.rig.files.temporaryCleanups, 1);
    }
}

// A full file whose write failed: its journal, marked as continued, gives the
// continuation file the run would have written.
TEST(Journal, AJournalOfAFileThatWentOnGivesItsContinuationFile) {
    const auto fillFile = [](TestRig& rig, bool writeFails) {
        ready(rig);
        startRun(rig);
        for (int i = 1; i < kFileSamples; ++i) sample(rig, {i % 997});
        rig.files.failWrite = writeFails;
        sample(rig, {-1});
    };
    TestRig written, failed;
    fillFile(written, false);
    fillFile(failed, true);
    ASSERT_EQ(written.files.files.count(kDir + "/C240303-0905-07.csv"), 1u);
    ASSERT_EQ(failed.ui.popups().size(), 1u);
    EXPECT_NE(failed.ui.popups()[0].message.find("\nIts samples are kept in the journal " + kJournal +
                                                  " and are saved from it at the next start."),
              std::string::npos)
        << failed.ui.popups()[0].message;
    ASSERT_EQ(failed.files.journals.count(kJournal), 1u);
    EXPECT_EQ(failed.files.journals[kJournal].substr(failed.files.journals[kJournal].size() - kRecord, 15),
              "12000 continue ");

    NextStart next(failed.files.journals);

    EXPECT_EQ(next.rig.files.files, written.files.files);
    EXPECT_EQ(next.popup(), recovered("C240303-0905-07.csv", kFileSamples));
}

TEST(Journal, ADamagedJournalGivesWhatIsWholeAndSaysWhatIsNot) {
    const std::string whole = journal_of({11, 22, 33, 44, 55});
    const size_t header = whole.find('\n') + 1;
    const auto record = [&](int n) { return header + (n - 1) * kRecord; };
    std::string badCheck = whole;
    badCheck[record(3) + 10] = '9';
    std::string outOfOrder = whole;
    outOfOrder.replace(record(3), kRecord, whole.substr(record(2), kRecord));
    std::string zeros = whole.substr(0, record(5)) + std::string(4096, '\0');
    struct Case {
        const char* name;
        std::string journal;
        int samples;
        std::string more;
    };
    const Case cases[] = {
        {"whole", whole, 5, ""},
        {"its last record torn", whole.substr(0, whole.size() - 5), 4, "; the last 13 bytes of its journal could not be read"},
        {"a record with a wrong check", badCheck, 2, "; the last 54 bytes of its journal could not be read"},
        {"a record out of its place", outOfOrder, 2, "; the last 54 bytes of its journal could not be read"},
        {"zeros after a power cut", zeros, 4, "; the last 4096 bytes of its journal could not be read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NextStart next(Folder{{kJournal, c.journal}});
        EXPECT_EQ(next.popup(), recovered("R240303-0905-07.csv", c.samples, c.more));
        ASSERT_EQ(next.rig.files.files.count(kFile), 1u);
        EXPECT_NE(next.rig.files.files[kFile].find("Data Counts:," + std::to_string(c.samples) + ",\n"),
                  std::string::npos);
        EXPECT_TRUE(next.rig.files.journals.empty());
    }
}

TEST(Journal, AJournalWithoutAReadableHeaderIsLeftInPlace) {
    const std::string whole = journal_of({11, 22});
    const size_t crc = whole.find(" crc=");
    std::string badCheck = whole;
    badCheck[crc - 1] = '1';
    auto outside = std::make_unique<RecordingRun>();
    std::snprintf(outside->fileName, sizeof outside->fileName, "../R240303-0905-07.csv");
    struct Case {
        const char* name;
        std::string journal;
        const char* why;
    };
    const Case cases[] = {
        {"a header changed after its check", badCheck, "the header's check does not match"},
        {"a name that leads out of the data directory", journal_header(*outside) + whole.substr(whole.find('\n') + 1),
         "no data file name in the header"},
        {"not a journal", "not a journal at all\n" + whole.substr(whole.find('\n') + 1), "no check in the header"},
        {"nothing in it", "", "no header line"},
        {"no line end", std::string(600, 'x'), "no header line"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NextStart next(Folder{{kJournal, c.journal}});
        EXPECT_EQ(next.popup(), "Journal not recovered|The journal " + kJournal + " was left in place: " + c.why + ".");
        EXPECT_TRUE(next.rig.files.files.empty());
        EXPECT_EQ(next.rig.files.journals.at(kJournal), c.journal);
    }
}

TEST(Journal, AJournalWithHeaderOnlyGoesQuietlyAndOneWithNoWholeSampleSaysSo) {
    const std::string whole = journal_of({11});
    const std::string header = whole.substr(0, whole.find('\n') + 1);
    NextStart quiet(Folder{{kJournal, header}});
    EXPECT_TRUE(quiet.rig.ui.popups().empty());
    EXPECT_TRUE(quiet.rig.files.journals.empty());
    EXPECT_TRUE(quiet.rig.files.files.empty());

    NextStart torn(Folder{{kJournal, header + "00001 +00"}});
    EXPECT_EQ(torn.popup(), "Journal not recovered|The journal " + kJournal +
                                " held no whole sample; the last 9 bytes of its journal could not be read.");
    EXPECT_TRUE(torn.rig.files.journals.empty());
}

TEST(Journal, ASavedJournalNeverReplacesADataFile) {
    const std::string journal = journal_of({11, 22});
    NextStart first(Folder{{kJournal, journal}}, Folder{{kFile, "an older run's file"}});
    EXPECT_EQ(first.rig.files.files.at(kFile), "an older run's file");
    ASSERT_EQ(first.rig.files.files.count(kDir + "/R240303-0905-07_2.csv"), 1u);
    EXPECT_EQ(first.popup(), recovered("R240303-0905-07_2.csv", 2));

    // The program ended between the data file's write and the journal's removal.
    NextStart again(Folder{{kJournal, journal}}, first.rig.files.files);
    EXPECT_EQ(again.rig.files.files, first.rig.files.files);
    EXPECT_TRUE(again.rig.files.journals.empty());
    EXPECT_TRUE(again.rig.ui.popups().empty());
}

TEST(Journal, AJournalAnotherMonitorHoldsIsLeftAlone) {
    TestRig next;
    next.files.journals[kJournal] = journal_of({11});
    next.files.heldElsewhere.insert(kJournal);
    next.session.recoverLeftRuns();
    EXPECT_TRUE(next.ui.popups().empty());
    EXPECT_TRUE(next.files.files.empty());
    EXPECT_EQ(next.files.journals.size(), 1u);
}

TEST(Journal, AJournalWhoseFileCannotBeWrittenStays) {
    TestRig next;
    next.files.journals[kJournal] = journal_of({11});
    next.files.failWrite = true;
    next.session.recoverLeftRuns();
    ASSERT_EQ(next.ui.popups().size(), 1u);
    EXPECT_EQ(next.ui.popups()[0].title, "File error");
    EXPECT_EQ(next.ui.popups()[0].message, "The data file " + kFile + " could not be written.\n"
                                           "No space left on device\nIts samples are kept in the journal " +
                                               kJournal + ".");
    EXPECT_EQ(next.files.journals.size(), 1u);
}

// A journal that cannot be written: the File error popup, and the run goes
// on in memory; its data file is the next chance, and its popup says what
// the journal kept.
TEST(Journal, AJournalThatCannotBeWrittenLeavesTheRunInMemory) {
    struct Case {
        const char* name;
        bool failCreate;
        int appendsBeforeFailure;
        bool failWrite;
        const char* reason;
        std::string kept;
    };
    const Case cases[] = {
        {"not made, file written", true, -1, false, "No space left on device", ""},
        {"not made, file not written", true, -1, true, "No space left on device", ""},
        {"full after two samples, file written", false, 2, false, "No space left on device", ""},
        {"full after two samples, file not written", false, 2, true, "No space left on device",
         "\nThe first 2 of its 4 samples are kept in the journal " + kJournal + " and are saved from it at the next start."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestRig rig;
        ready(rig);
        rig.files.failJournal = c.failCreate;
        rig.files.journalAppendsBeforeFailure = c.appendsBeforeFailure;
        startRun(rig);
        sample(rig, {11, 22, 33, 44});
        EXPECT_EQ(rig.session.run.sampleCount, 4);
        ASSERT_EQ(rig.ui.popups().size(), 1u);
        EXPECT_EQ(rig.ui.popups()[0].title, "File error");
        EXPECT_EQ(rig.ui.popups()[0].message,
                  "The journal " + kJournal + " cannot be written.\n" + c.reason +
                      "\nThe recording goes on; its samples are kept in memory until its data file is written.");
        EXPECT_FALSE(rig.ui.popups()[0].modal) << "a notice: the run goes on taking samples";
        EXPECT_TRUE(rig.ui.popups()[0].timerEnabled);
        EXPECT_TRUE(rig.ui.timerEnabled());

        rig.files.failWrite = c.failWrite;
        stopRun(rig);
        EXPECT_EQ(rig.files.files.count(kFile), c.failWrite ? 0u : 1u);
        EXPECT_EQ(rig.files.journals.size(), c.kept.empty() ? 0u : 1u);
        if (!c.failWrite) continue;
        ASSERT_EQ(rig.ui.popups().size(), 2u);
        EXPECT_EQ(rig.ui.popups()[1].message,
                  "The data file " + kFile + " could not be written.\nNo space left on device" + c.kept);
    }
}

}  // namespace
}  // namespace vx
