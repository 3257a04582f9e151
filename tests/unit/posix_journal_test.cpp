// Journals and leftover temporary files on the real disk: held by the
// program that writes them, appended to whole records only, and cleared away
// only when nobody holds them.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "posix/posix_data_files.h"
#include "tests/unit/data_folder_test.h"

namespace vx {
namespace {

using test::names_in;
using test::read_file;

struct PosixJournalTest : test::DataFilesTest {
    PosixDataFiles files{""};
    std::string journalPath;
    void SetUp() override {
        DataFilesTest::SetUp();
        files = PosixDataFiles(dataDir.string());
        std::string error;
        ASSERT_TRUE(files.makeDirectory(dataDir.string(), error)) << error;
        journalPath = (dataDir / "R240303-0905-07.csv.journal").string();
    }
};

TEST_F(PosixJournalTest, AJournalIsHeldWhileOpenAndTakenOverOnceLetGo) {
    std::string error;
    WriteResult result = WriteResult::Failed;
    auto journal = files.createJournal(journalPath, "header\n", result, error);
    ASSERT_TRUE(journal) << error;
    EXPECT_EQ(result, WriteResult::Written);
    EXPECT_EQ(read_file(journalPath), "header\n");
    EXPECT_FALSE(files.createJournal(journalPath, "another\n", result, error));
    EXPECT_EQ(result, WriteResult::NameTaken);
    EXPECT_FALSE(files.takeOverJournal(journalPath)) << "another monitor still writes it";

    ASSERT_TRUE(journal->append("00001 +0000001 AB\n", error)) << error;
    ASSERT_TRUE(journal->sync(error)) << error;
    EXPECT_EQ(read_file(journalPath), "header\n00001 +0000001 AB\n");
    journal.reset();

    auto left = files.takeOverJournal(journalPath);
    ASSERT_TRUE(left);
    EXPECT_EQ(left->path(), journalPath);
    EXPECT_EQ(files.namesEndingIn(dataDir.string(), ".journal"), std::vector<std::string>{"R240303-0905-07.csv.journal"});
    ASSERT_TRUE(left->remove(error)) << error;
    EXPECT_TRUE(names_in(dataDir).empty());
    EXPECT_FALSE(files.takeOverJournal(journalPath));
}

// In a child process, so that the file-size limit stays there.
TEST_F(PosixJournalTest, ARecordThatDoesNotFitLeavesNoPartOfItBehind) {
    const std::string record = "00001 +0000001 AB\n";
    const auto child = [&] {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{100, 100};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::string error;
        WriteResult result;
        auto journal = files.createJournal(journalPath, "header\n", result, error);
        int appended = 0;
        while (journal && journal->append(record, error)) ++appended;
        std::fprintf(stderr, "%s\n", error.c_str());
        std::string whole = "header\n";
        for (int i = 0; i < appended; ++i) whole += record;
        _exit(appended == 5 && read_file(journalPath) == whole ? 0 : 1);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "Cannot write the journal: File too large");
}

TEST_F(PosixJournalTest, LeftoverTemporariesGoUnlessAWriteStillHoldsThem) {
    const auto make = [&](const std::string& name) {
        std::ofstream(dataDir / name) << "x";
        return (dataDir / name).string();
    };
    make(".R240303-0905-07.csv.123-0.tmp");
    const int held = ::open(make(".R240303-0905-08.csv.456-0.tmp").c_str(), O_RDONLY);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    make("R240303-0905-09.csv");
    make("notes.tmp");

    files.removeLeftoverTemporaries(dataDir.string());

    ::close(held);
    EXPECT_EQ(names_in(dataDir),
              (std::set<std::string>{".R240303-0905-08.csv.456-0.tmp", "R240303-0905-09.csv", "notes.tmp"}));
}

}  // namespace
}  // namespace vx
