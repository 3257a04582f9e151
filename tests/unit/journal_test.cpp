// The journal of a run on the in-memory files: what goes into it while the
// run records, when it goes, and what the next start makes of it, whole or
// damaged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "link/frame.h"
#include "record/journal_format.h"
#include "tests/support/fakes.h"

namespace vx {
namespace {

using test::onFlags;
using test::readingFrame;
using test::statusFrame;

const std::string kDir = "/data/VX-350lab";
const std::string kFile = kDir + "/R240303-0905-07.csv";
const std::string kJournal = kFile + ".journal";
constexpr size_t kRecord = kJournalRecordBytes;

// What the user would see of each notice: "TITLE|TEXT", and whether the
// program goes on meanwhile; and the samples stored, all files together.
struct Notices : SessionObserver {
    std::vector<std::string> told;
    std::vector<bool> goesOn;
    int samples = 0;
    void notice(const Notice& n) override {
        told.push_back(std::string(n.title) + "|" + std::string(n.text));
        goesOn.push_back(n.programGoesOn);
    }
    void sampleStored(const ResultRecord&) override { ++samples; }
    std::string last() const { return told.empty() ? "" : told.back(); }
};

// A session on the in-memory files, its meter driven by frames.
struct Rig {
    test::FakeSerial com;
    test::FixedClock clock;
    test::MemoryFiles files;
    Notices notices;
    std::unique_ptr<Session> owned = std::make_unique<Session>(SessionServices{com, clock, files});
    Session& session = *owned;
    uint8_t flags = 0;

    Rig() { session.addObserver(notices); }
    void parse(const std::vector<uint8_t>& bytes) { test::parse_batch(session, bytes); }
    // A meter on and ready in `mode`.
    void ready(uint8_t mode = MODE_DC_X1) {
        flags = onFlags(mode);
        parse(statusFrame(flags));
    }
    // Ticks of a meter that goes on reporting, its readings aside.
    void ticks(int count) {
        for (int i = 0; i < count; ++i) {
            com.feed(statusFrame(flags));
            session.tick();
        }
    }
    void startRun(float cycleSeconds = 0.1f, bool triggerOnly = false) {
        ASSERT_EQ(session.startRun(RunSettings{cycleSeconds, triggerOnly}), RunStart::Started);
    }
    void stopRun() { session.stopRun(); }
    // Each reading (in counts) as the periodic sampling of the run takes it next.
    void sample(std::initializer_list<int16_t> readings) {
        for (int16_t v : readings) {
            const int before = notices.samples;
            parse(readingFrame(v));
            for (int i = 0; i < 100 && notices.samples == before; ++i) ticks(1);
            ASSERT_EQ(notices.samples, before + 1);
        }
    }
    // A capture of the reading on display, or of the reading given.
    void capture() {
        if (!session.triggerArmed()) session.toggleTrigger();
        ASSERT_TRUE(session.capture());
    }
    void capture(int16_t reading, bool acX1Range = false) {
        parse(readingFrame(reading, acX1Range));
        capture();
    }
};

// Files by path.
using Folder = std::map<std::string, std::string>;

// A new start on a folder that holds `journals` and `files`.
struct NextStart {
    Rig rig;
    explicit NextStart(const Folder& journals, const Folder& files = {}) {
        rig.files.journals = journals;
        rig.files.files = files;
        rig.session.recoverLeftRuns();
    }
    std::string popup() const { return rig.notices.last(); }
};

std::string recovered(const std::string& name, int samples, const std::string& more = "") {
    return "Recordings recovered|A recording that did not end was saved from its journal in " + kDir + ":\n" + name +
           ": " + std::to_string(samples) + " samples" + more;
}

// The journal of a DC x1 run at 0.1 s with these samples.
std::string journal_of(std::initializer_list<int16_t> readings) {
    Rig rig;
    rig.ready();
    rig.startRun();
    rig.sample(readings);
    return rig.files.onlyJournal();
}

TEST(Journal, EachSampleGoesInAsItIsStoredAndTheJournalGoesOnceTheFileIsWritten) {
    Rig rig;
    rig.ready();
    rig.startRun();
    EXPECT_TRUE(rig.files.journals.empty()) << "a run begins its journal with its first sample";

    rig.sample({1234, -567});
    ASSERT_EQ(rig.files.journals.count(kJournal), 1u);
    const std::string& journal = rig.files.journals[kJournal];
    const size_t header = journal.find('\n') + 1;
    EXPECT_EQ(journal.substr(0, header).rfind("VX350-journal 2 name=R240303-0905-07.csv start=2024-03-03T09:05:07 "
                                              "mode=0 trigger-only=0 cycle=0.1 judge=0 min=0 max=0 polarity=0 crc=",
                                              0),
              0u)
        << journal;
    EXPECT_EQ(journal.substr(header, 15), "00001 +0001234 ");
    EXPECT_EQ(journal.size(), header + 2 * kRecord);
    EXPECT_EQ(journal.substr(header + kRecord, 15), "00002 -0000567 ");
    rig.sample({89});
    EXPECT_EQ(rig.files.journals[kJournal].size(), header + 3 * kRecord);
    EXPECT_TRUE(rig.files.files.empty());

    rig.stopRun();
    EXPECT_EQ(rig.files.files.count(kFile), 1u);
    EXPECT_TRUE(rig.files.journals.empty());
    EXPECT_TRUE(rig.notices.told.empty());
}

TEST(Journal, ReachesTheDiskOnceASecondWhileSamplesComeIn) {
    Rig rig;
    rig.ready();
    rig.startRun(1.0f, true);
    rig.ticks(30);
    EXPECT_EQ(rig.files.journalSyncs, 0) << "nothing written, nothing to sync";
    rig.capture(100);
    rig.capture(200);
    rig.ticks(30);
    EXPECT_EQ(rig.files.journalSyncs, 1);
    rig.capture(300);
    rig.ticks(10);
    EXPECT_EQ(rig.files.journalSyncs, 2);
}

// The run's own write and the next start's write of the same journal give the same bytes.
TEST(Journal, TheNextStartWritesTheFileAsTheRunWould) {
    struct Case {
        const char* name;
        std::function<void(Rig&)> run;
    };
    const Case cases[] = {
        {"DC x1 at 0.1 s, over range both ways, with a capture",
         [](Rig& rig) {
             rig.ready();
             rig.startRun();
             rig.sample({1234, -567, 0, 32767, -32768, 1500});
             rig.capture();
             rig.sample({42});
         }},
        {"DC x10 at 1.0 s, judged by polarity",
         [](Rig& rig) {
             rig.ready(MODE_DC_X10);
             rig.session.setJudgment(JudgmentSettings{true, true, -12.5f, 50.25f});
             rig.startRun(1.0f);
             rig.sample({-1250, 5025, 5026, 32767});
         }},
        {"AC, trigger only, judged, a capture of zero",
         [](Rig& rig) {
             rig.ready(MODE_AC_X1);
             rig.session.setJudgment(JudgmentSettings{true, false, 0.0f, 100.0f});
             rig.startRun(1.0f, true);
             rig.capture(1200, true);
             rig.capture(1500);
             rig.capture(15001);
             rig.capture(0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        ASSERT_NO_FATAL_FAILURE(c.run(rig));
        const int samples = rig.session.run().sampleCount;
        const Folder journals = rig.files.journals;  // as a kill would leave them
        rig.stopRun();
        ASSERT_EQ(rig.files.files.count(kFile), 1u);

        NextStart next(journals);

        EXPECT_EQ(next.rig.files.files, rig.files.files);
        EXPECT_TRUE(next.rig.files.journals.empty());
        EXPECT_EQ(next.popup(), recovered("R240303-0905-07.csv", samples));
        EXPECT_EQ(next.rig.files.temporaryCleanups, 1);
    }
}

// A full file whose write failed: its journal, marked as continued, gives the
// continuation file the run would have written.
TEST(Journal, AJournalOfAFileThatWentOnGivesItsContinuationFile) {
    const auto fillFile = [](Rig& rig, bool writeFails) {
        rig.ready();
        rig.startRun();
        for (int i = 1; i < kFileSamples; ++i) rig.sample({static_cast<int16_t>(i % 997)});
        rig.files.failWrite = writeFails;
        rig.sample({-1});
    };
    Rig written, failed;
    fillFile(written, false);
    fillFile(failed, true);
    ASSERT_EQ(written.files.files.count(kDir + "/C240303-0905-07.csv"), 1u);
    ASSERT_EQ(failed.notices.told.size(), 1u);
    EXPECT_NE(failed.notices.told[0].find("\nIts samples are kept in the journal " + kJournal +
                                          " and are saved from it at the next start."),
              std::string::npos)
        << failed.notices.told[0];
    ASSERT_EQ(failed.files.journals.count(kJournal), 1u);
    EXPECT_EQ(failed.files.journals[kJournal].substr(failed.files.journals[kJournal].size() - kRecord, 15),
              "12000 continue ");

    NextStart next(failed.files.journals);

    EXPECT_EQ(next.rig.files.files, written.files.files);
    EXPECT_EQ(next.popup(), recovered("C240303-0905-07.csv", kFileSamples));
}

// Each record carries its own check: a damaged one is passed over, every
// intact one after it is kept, and the journal stays beside the file under
// a name that says it is damaged.
TEST(Journal, ADamagedJournalGivesEveryIntactRecordAndIsKeptAsDamaged) {
    const std::string whole = journal_of({11, 22, 33, 44, 55});
    const size_t header = whole.find('\n') + 1;
    const auto record = [&](int n) { return header + (n - 1) * kRecord; };
    std::string badCheck = whole;
    badCheck[record(3) + 10] = '9';
    std::string firstFlipped = whole;
    firstFlipped[record(1) + 8] ^= 0x04;
    std::string outOfOrder = whole;
    outOfOrder.replace(record(3), kRecord, whole.substr(record(2), kRecord));
    std::string lineEndHit = whole;
    lineEndHit[record(2) + kRecord - 1] = 'x';
    std::string torn = whole;
    torn.erase(record(2) + 4, 3);
    std::string zeros = whole.substr(0, record(5)) + std::string(4096, '\0');
    const std::string overFull = whole.substr(0, record(2)) + whole.substr(record(1), kRecord) + whole.substr(record(2));
    struct Case {
        const char* name;
        std::string journal;
        std::vector<std::string> values;  // mT, in order
        std::string more;
    };
    const Case cases[] = {
        {"its last record torn", whole.substr(0, whole.size() - 5), {"1.1", "2.2", "3.3", "4.4"},
         "; the last 13 bytes of its journal could not be read"},
        {"a record with a wrong check", badCheck, {"1.1", "2.2", "4.4", "5.5"}, "; 1 damaged record passed over"},
        {"a bit flipped in the first record", firstFlipped, {"2.2", "3.3", "4.4", "5.5"},
         "; 1 damaged record passed over"},
        {"a record out of its place", outOfOrder, {"1.1", "2.2", "4.4", "5.5"}, "; 1 damaged record passed over"},
        {"a line end damaged", lineEndHit, {"1.1", "3.3", "4.4", "5.5"}, "; 1 damaged record passed over"},
        {"bytes lost in a record", torn, {"1.1", "3.3", "4.4", "5.5"}, "; 1 damaged record passed over"},
        {"a record twice", overFull, {"1.1", "2.2", "3.3", "4.4", "5.5"}, "; 1 damaged record passed over"},
        {"zeros after a power cut", zeros, {"1.1", "2.2", "3.3", "4.4"},
         "; the last 4096 bytes of its journal could not be read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NextStart next(Folder{{kJournal, c.journal}});
        const int samples = static_cast<int>(c.values.size());
        EXPECT_EQ(next.popup(), recovered("R240303-0905-07.csv", samples,
                                          c.more + "; it is kept as " + kJournal + ".damaged"));
        ASSERT_EQ(next.rig.files.files.count(kFile), 1u);
        const std::string& csv = next.rig.files.files[kFile];
        EXPECT_NE(csv.find("Data Counts:," + std::to_string(samples) + ",\n"), std::string::npos);
        // The file says nothing that is not in the records.
        for (int i = 0; i < samples; ++i)
            EXPECT_NE(csv.find(" " + std::to_string(i + 1) + ", N , " + c.values[static_cast<size_t>(i)] + " ,"),
                      std::string::npos)
                << csv;
        EXPECT_EQ(csv.find(" " + std::to_string(samples + 1) + ", N ,"), std::string::npos) << csv;
        EXPECT_TRUE(next.rig.files.journals.empty());
        ASSERT_EQ(next.rig.files.files.count(kJournal + ".damaged"), 1u) << "never deleted";
        EXPECT_EQ(next.rig.files.files[kJournal + ".damaged"].substr(0, c.journal.size()), c.journal);
    }
}

// A full file's journal is as long as a journal can be: what lies beyond is
// damage, however large, and only that much is ever read.
TEST(Journal, AFullFilesJournalIsTheMostThatIsRead) {
    Rig rig;
    rig.ready();
    rig.startRun(1.0f, true);
    for (int i = 0; i < kFileSamples - 1; ++i) rig.capture(static_cast<int16_t>(i % 1000));
    std::string journal = rig.files.onlyJournal();
    const size_t header = journal.find('\n') + 1;
    JournalRecord record;
    auto owner = std::make_unique<RecordingRun>();
    RecordingRun& run = *owner;
    run.samples[kFileSamples - 1] = 7;
    sample_journal_record(run, kFileSamples, record);
    journal += std::string(record, kRecord);
    const std::string full = journal;
    // Flip one bit of the first record; then add a record past the last there can be.
    journal[header + 9] ^= 0x01;
    run.samples[kFileSamples] = 8;
    sample_journal_record(run, kFileSamples + 1, record);
    journal += std::string(record, kRecord) + std::string(kJournalBytesMax, 'z');
    const auto extra = journal.size() - full.size();

    NextStart next(Folder{{kJournal, journal}});
    EXPECT_EQ(next.popup(), recovered("R240303-0905-07.csv", kFileSamples - 1,
                                      "; 1 damaged record passed over; the last " + std::to_string(extra) +
                                          " bytes of its journal could not be read; it is kept as " + kJournal +
                                          ".damaged"));
    EXPECT_NE(next.rig.files.files[kFile].find("Data Counts:,11999,"), std::string::npos);
}

// Range checks on the header: a journal that would give a data file with
// nonsense is damaged, and kept as such; one of a later program stays.
TEST(Journal, AJournalWithoutAUsableHeaderGivesNoFile) {
    const std::string whole = journal_of({11, 22});
    const std::string records = whole.substr(whole.find('\n') + 1);
    const size_t crc = whole.find(" crc=");
    std::string badCheck = whole;
    badCheck[crc - 1] = '1';
    // The journal with its header changed, and checked again.
    const auto with = [&](const std::string& from, const std::string& to) {
        std::string header = whole.substr(0, crc);
        header.replace(header.find(from), from.size(), to);
        return journal_line(header) + records;
    };
    struct Case {
        const char* name;
        std::string journal;
        const char* why;
    };
    const char* kOutOfRange = "the header's fields are not those of a journal, or out of their range";
    const Case cases[] = {
        {"a header changed after its check", badCheck, "the header's check does not match"},
        {"a name that leads out of the data directory", with("name=R", "name=../R"), "no data file name in the header"},
        {"not a journal", "not a journal at all\n" + records, "no check in the header"},
        {"no line end", std::string(600, 'x'), "no header line"},
        {"a cycle that is no number", with("cycle=0.1", "cycle=nan"), kOutOfRange},
        {"a negative cycle", with("cycle=0.1", "cycle=-0.1"), kOutOfRange},
        {"a cycle too long", with("cycle=0.1", "cycle=60.1"), kOutOfRange},
        {"a start that is no date", with("start=2024-03-03T09:05:07", "start=9999-99-99T99:99:99"), kOutOfRange},
        {"the 30th of February", with("start=2024-03-03", "start=2024-02-30"), kOutOfRange},
        {"a limit that is no number", with("max=0", "max=inf"), kOutOfRange},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NextStart next(Folder{{kJournal, c.journal}});
        EXPECT_EQ(next.popup(), "Journal not recovered|The journal " + kJournal + " is damaged: " + c.why +
                                    "; it is kept as " + kJournal + ".damaged.");
        EXPECT_EQ(next.rig.files.files, (Folder{{kJournal + ".damaged", c.journal}}));
        EXPECT_TRUE(next.rig.files.journals.empty());
    }
    const std::string later = with("VX350-journal 2", "VX350-journal 3");
    NextStart next(Folder{{kJournal, later}});
    EXPECT_EQ(next.popup(), "Journal not recovered|The journal " + kJournal +
                                " was left in place: a journal of a later version of this program.");
    EXPECT_EQ(next.rig.files.journals.at(kJournal), later);
}

// A name in the data folder is anybody's: its control characters must not act on a terminal.
TEST(Journal, AJournalsNameIsShownWithItsControlCharactersEscaped) {
    const std::string odd = kDir + "/R\x1b[2J\n.csv.journal", shown = kDir + "/R\\x1B[2J\\x0A.csv.journal";
    NextStart next(Folder{{odd, "not a journal at all\n"}});
    EXPECT_EQ(next.popup(), "Journal not recovered|The journal " + shown +
                                " is damaged: no check in the header; it is kept as " + shown + ".damaged.");
}

// Journals written before the line of the file a journal became are read as ever.
TEST(Journal, AJournalOfTheFirstVersionIsRead) {
    const std::string journal = journal_of({11, 22});
    std::string header = journal.substr(0, journal.find(" crc="));
    header.replace(0, 15, "VX350-journal 1");
    NextStart next(Folder{{kJournal, journal_line(header) + journal.substr(journal.find('\n') + 1)}});
    EXPECT_EQ(next.popup(), recovered("R240303-0905-07.csv", 2));
    EXPECT_TRUE(next.rig.files.journals.empty());
}

TEST(Journal, AJournalWithHeaderOnlyGoesQuietlyAndOneWithNoIntactSampleIsKept) {
    const std::string whole = journal_of({11});
    const std::string header = whole.substr(0, whole.find('\n') + 1);
    NextStart quiet(Folder{{kJournal, header}});
    EXPECT_TRUE(quiet.rig.notices.told.empty());
    EXPECT_TRUE(quiet.rig.files.journals.empty());
    EXPECT_TRUE(quiet.rig.files.files.empty());

    NextStart torn(Folder{{kJournal, header + "00001 +00"}});
    EXPECT_EQ(torn.popup(), "Journal not recovered|The journal " + kJournal +
                                " held no intact sample; the last 9 bytes of its journal could not be read; it is "
                                "kept as " + kJournal + ".damaged.");
    EXPECT_EQ(torn.rig.files.files, (Folder{{kJournal + ".damaged", header + "00001 +00"}}));
}

// Only the journal's own last line says that its file was written: a file
// that looks the same is no proof, and a duplicate is better than a loss.
TEST(Journal, AJournalGoesWithoutAFileOnlyWhenItSaysWhichFileItBecame) {
    const std::string journal = journal_of({11, 22});
    NextStart first(Folder{{kJournal, journal}}, Folder{{kFile, "an older run's file"}});
    EXPECT_EQ(first.rig.files.files.at(kFile), "an older run's file");
    ASSERT_EQ(first.rig.files.files.count(kDir + "/R240303-0905-07_2.csv"), 1u);
    EXPECT_EQ(first.popup(), recovered("R240303-0905-07_2.csv", 2));

    // Two runs in the same second with the same readings: two files.
    const std::string other = kDir + "/R240303-0905-07.csv_2.journal";
    NextStart twins(Folder{{kJournal, journal}, {other, journal}});
    EXPECT_EQ(twins.rig.files.files.size(), 2u);
    EXPECT_EQ(twins.rig.files.files.at(kFile), twins.rig.files.files.at(kDir + "/R240303-0905-07_2.csv"));
    EXPECT_TRUE(twins.rig.files.journals.empty());

    // The program ended between the file's write and the journal's removal.
    Rig run;
    run.ready();
    run.startRun();
    run.sample({11, 22});
    run.stopRun();
    ASSERT_EQ(run.files.files.count(kFile), 1u);
    const std::string became = journal + became_line(kFile);
    NextStart again(Folder{{kJournal, became}}, run.files.files);
    EXPECT_EQ(again.rig.files.files, run.files.files);
    EXPECT_TRUE(again.rig.files.journals.empty());
    EXPECT_TRUE(again.rig.notices.told.empty());
}

TEST(Journal, AJournalThatCannotBeOpenedIsNamedWithTheReasonAndStays) {
    Rig next;
    next.files.journals[kJournal] = journal_of({11});
    next.files.unreadable.insert(kJournal);
    next.session.recoverLeftRuns();
    EXPECT_EQ(next.notices.last(), "Journal not recovered|The journal " + kJournal +
                                       " could not be read: Cannot open the journal: Permission denied. It stays "
                                       "for the next start.");
    EXPECT_EQ(next.files.journals.size(), 1u);
}

// However many journals there are, the message fits a screen.
TEST(Journal, TheRecoveryMessageListsAScreenfulAndCountsTheRest) {
    Folder journals;
    const std::string journal = journal_of({11});
    for (int i = 0; i < 3000; ++i) journals[kDir + "/R240303-0905-07.csv_" + std::to_string(i + 2) + ".journal"] = journal;
    NextStart next(journals);
    const std::string popup = next.popup();
    EXPECT_EQ(std::count(popup.begin(), popup.end(), '\n'), 21) << popup;
    EXPECT_TRUE(popup.ends_with("\n… and 2980 more")) << popup;
    EXPECT_EQ(next.rig.files.files.size(), 3000u);
}

TEST(Journal, AJournalAnotherMonitorHoldsIsLeftAlone) {
    Rig next;
    next.files.journals[kJournal] = journal_of({11});
    next.files.heldElsewhere.insert(kJournal);
    next.session.recoverLeftRuns();
    EXPECT_TRUE(next.notices.told.empty());
    EXPECT_TRUE(next.files.files.empty());
    EXPECT_EQ(next.files.journals.size(), 1u);
}

TEST(Journal, AJournalWhoseFileCannotBeWrittenStays) {
    Rig next;
    next.files.journals[kJournal] = journal_of({11});
    next.files.failWrite = true;
    next.session.recoverLeftRuns();
    ASSERT_EQ(next.notices.told.size(), 1u);
    EXPECT_EQ(next.notices.told[0], "File error|The data file " + kFile + " could not be written.\n"
                                    "No space left on device\nIts samples are kept in the journal " + kJournal + ".");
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
        Rig rig;
        rig.ready();
        rig.files.failJournal = c.failCreate;
        rig.files.journalAppendsBeforeFailure = c.appendsBeforeFailure;
        rig.startRun();
        rig.sample({11, 22, 33, 44});
        EXPECT_EQ(rig.session.run().sampleCount, 4);
        ASSERT_EQ(rig.notices.told.size(), 1u);
        EXPECT_EQ(rig.notices.told[0],
                  "File error|The journal " + kJournal + " cannot be written.\n" + c.reason +
                      "\nThe recording goes on; its samples are kept in memory and go to the journal as soon as it "
                      "can be written again.");
        EXPECT_TRUE(rig.notices.goesOn[0]) << "a notice: the run goes on taking samples";
        EXPECT_TRUE(rig.session.recording());

        rig.files.failWrite = c.failWrite;
        rig.stopRun();
        EXPECT_EQ(rig.files.files.count(kFile), c.failWrite ? 0u : 1u);
        EXPECT_EQ(rig.files.journals.size(), c.kept.empty() ? 0u : 1u);
        if (!c.failWrite) continue;
        ASSERT_EQ(rig.notices.told.size(), 2u);
        EXPECT_EQ(rig.notices.told[1],
                  "File error|The data file " + kFile + " could not be written.\nNo space left on device" + c.kept);
    }
}

// Space comes back: within a second the journal holds every sample, from
// the first it missed, in order; a kill from then on loses nothing.
TEST(Journal, AJournalCatchesUpOnceItCanBeWrittenAgain) {
    for (const bool created : {true, false}) {
        SCOPED_TRACE(created ? "full after two samples" : "not made at first");
        Rig rig;
        rig.ready();
        rig.files.failJournal = !created;
        rig.files.journalAppendsBeforeFailure = created ? 2 : -1;
        rig.startRun(1.0f, true);
        for (int16_t v : {11, 22, 33, 44}) rig.capture(v);
        rig.ticks(10);
        ASSERT_EQ(rig.notices.told.size(), 1u) << "told once while it cannot be written";

        rig.files.failJournal = false;
        rig.files.journalAppendsBeforeFailure = -1;
        rig.ticks(10);
        rig.capture(55);
        const Folder journals = rig.files.journals;  // as a kill would leave them
        ASSERT_EQ(journals.size(), 1u);

        NextStart next(journals);
        EXPECT_EQ(next.popup(), recovered("R240303-0905-07.csv", 5));
        rig.stopRun();
        EXPECT_EQ(next.rig.files.files, rig.files.files);
        EXPECT_EQ(rig.notices.told.size(), 1u);
    }
}

}  // namespace
}  // namespace vx
