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
    EXPECT_FALSE(files.takeOverJournal(journalPath, error)) << "another monitor still writes it";
    EXPECT_EQ(error, "");

    ASSERT_TRUE(journal->append("00001 +0000001 AB\n", error)) << error;
    ASSERT_TRUE(journal->sync(error)) << error;
    EXPECT_EQ(read_file(journalPath), "header\n00001 +0000001 AB\n");
    journal.reset();

    auto left = files.takeOverJournal(journalPath, error);
    ASSERT_TRUE(left);
    EXPECT_EQ(left->path(), journalPath);
    std::string bytes;
    std::uint64_t size = 0;
    ASSERT_TRUE(left->readStart(10, bytes, size, error)) << error;
    EXPECT_EQ(bytes, "header\n000");
    EXPECT_EQ(size, 25u);
    // A rename never replaces a file.
    std::ofstream(dataDir / "taken") << "x";
    EXPECT_FALSE(left->rename((dataDir / "taken").string(), error));
    EXPECT_EQ(error, "");
    ASSERT_TRUE(left->rename(journalPath + ".damaged", error)) << error;
    EXPECT_EQ(read_file(journalPath + ".damaged"), "header\n00001 +0000001 AB\n");
    std::filesystem::remove(dataDir / "taken");
    ASSERT_TRUE(left->rename(journalPath, error)) << error;
    EXPECT_EQ(files.namesEndingIn(dataDir.string(), ".journal"), std::vector<std::string>{"R240303-0905-07.csv.journal"});
    ASSERT_TRUE(left->remove(error)) << error;
    EXPECT_TRUE(names_in(dataDir).empty());
    EXPECT_FALSE(files.takeOverJournal(journalPath, error));
    EXPECT_EQ(error, "") << "a journal gone is no fault";
}

TEST_F(PosixJournalTest, AJournalThatCannotBeOpenedSaysWhy) {
    std::ofstream(journalPath) << "header\n";
    std::filesystem::permissions(journalPath, std::filesystem::perms::none);
    std::string error;
    // Root reads what it likes: a folder at the journal's name cannot be opened by anyone.
    if (::access(journalPath.c_str(), R_OK) == 0) {
        std::filesystem::remove(journalPath);
        std::filesystem::create_directory(journalPath);
    }
    EXPECT_FALSE(files.takeOverJournal(journalPath, error));
    EXPECT_NE(error.find("Cannot open the journal: "), std::string::npos) << error;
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
    make(".C240303-0905-07_12.csv.123-99.tmp");
    const int held = ::open(make(".R240303-0905-08.csv.456-0.tmp").c_str(), O_RDONLY);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    // Not this program's own names: another program's files stay.
    const std::set<std::string> others = {"R240303-0905-09.csv", "notes.tmp", ".notes.tmp", ".editor-swap.tmp",
                                          ".R240303-0905-09.csv.tmp", ".R240303-0905-09.csv.12.tmp",
                                          ".X240303-0905-09.csv.1-0.tmp", ".R240303-0905-09.csv.1-0-0.tmp"};
    for (const std::string& name : others) make(name);

    files.removeLeftoverTemporaries(dataDir.string());

    ::close(held);
    std::set<std::string> left = others;
    left.insert(".R240303-0905-08.csv.456-0.tmp");
    EXPECT_EQ(names_in(dataDir), left);
}

}  // namespace
}  // namespace vx
