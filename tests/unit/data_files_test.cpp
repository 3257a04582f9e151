/*
 * Drives PosixDataFiles on the real disk, both directly and through save_data_file, which stores a
 * run's samples by way of it. The fixture names the data folder but does not create it: tests that
 * write directly call makeDirectory first, while save_data_file brings the folder into being
 * itself. Success is judged by what the disk holds afterwards, so names_in also shows a temporary
 * file left behind. The two tests that lower a limit or give up privileges do so in a child
 * process, whose exit code and stderr carry the result back.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "posix/posix_data_files.h"
#include "record/data_file.h"
#include "tests/unit/data_folder_test.h"

namespace vx {
namespace {

using test::DataFilesTest;
using test::names_in;
using test::read_file;
namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

// A run's current file holding one sample of 123.4 mT in DC x1.
std::unique_ptr<RecordingRun> run_of_one_sample() {
    auto run = std::make_unique<RecordingRun>();
    run->file.mode = MODE_DC_X1;
    run->fileStart = LocalTime{2024, 3, 3, 9, 5, 7};
    // The name spells out fileStart: 2024-03-03 09:05:07 gives R240303-0905-07.
    std::snprintf(run->fileName, sizeof run->fileName, "R240303-0905-07.csv");
    run->samples[0] = 1234;
    run->sampleCount = 1;
    return run;
}

// The viewer opens what the user names: a device without end, or one long line.
TEST_F(DataFilesTest, AFileNoDataFileCouldBeIsRefusedAfterABoundedRead) {
    // Lies outside the fixture's root, so the test removes it itself; the process id keeps test
    // runs side by side from sharing it.
    const std::string longLine = (fs::temp_directory_path() / ("long_line_" + std::to_string(::getpid()))).string();
    {
        std::ofstream out(longLine, std::ios::binary);
        const std::string block(1 << 20, 'x');
        for (int i = 0; i < 50; ++i) out << block;
    }
    PosixDataFiles files;
    // A device reports no useful size, so /dev/zero is stopped only by counting what has been
    // read. The other file is 50 blocks of 1 MiB without a newline, well over the limit.
    for (const std::string& path : {std::string("/dev/zero"), longLine}) {
        std::string bytes, error;
        EXPECT_FALSE(files.readWhole(path, bytes, error)) << path;
        EXPECT_EQ(error, "The file is larger than 16 MB, which no data file is; it was not read.") << path;
        EXPECT_TRUE(bytes.empty());
    }
    fs::remove(longLine);
}

TEST_F(DataFilesTest, DataDirectoryLiesInTheHomeDirectory) {
    const char* home = std::getenv("HOME");
    // A copy, because setenv may invalidate the pointer getenv gave. After that, home only tells
    // whether the variable was set at all.
    const std::string saved = home ? home : "";
    setenv("HOME", root.c_str(), 1);
    PosixDataFiles files;
    const std::string dir = files.dataDirectory();
    if (home) setenv("HOME", saved.c_str(), 1);
    else unsetenv("HOME");
    EXPECT_EQ(dir, dataDir.string());
    EXPECT_EQ(files.join("/a", "R.csv"), "/a/R.csv");
    EXPECT_EQ(files.join("/a/", "R.csv"), "/a/R.csv");
}

TEST_F(DataFilesTest, MakeDirectoryCreatesOrAcceptsADirectoryOnly) {
    PosixDataFiles files(dataDir.string());
    std::string error;
    EXPECT_FALSE(files.exists(dataDir.string()));
    EXPECT_TRUE(files.makeDirectory(dataDir.string(), error)) << error;
    EXPECT_TRUE(fs::is_directory(dataDir));
    EXPECT_TRUE(files.makeDirectory(dataDir.string(), error)) << error;

    const fs::path plain = root / "plain";
    std::ofstream(plain) << "not a directory";
    EXPECT_FALSE(files.makeDirectory(plain.string(), error));
    EXPECT_EQ(error, "Not a directory");
}

TEST_F(DataFilesTest, WritesTheWholeFileWithNothingBesideIt) {
    PosixDataFiles files(dataDir.string());
    std::string error;
    ASSERT_TRUE(files.makeDirectory(dataDir.string(), error));
    const std::string bytes = "line one,\n line two ,\n";
    const std::string path = files.join(dataDir.string(), "R240303-0905-07.csv");

    ASSERT_EQ(files.writeWhole(path, bytes, error), WriteResult::Written) << error;

    EXPECT_EQ(read_file(path), bytes);
    EXPECT_EQ(names_in(dataDir), std::set<std::string>{"R240303-0905-07.csv"});
    EXPECT_TRUE(files.exists(path));
    // Made like any new file of the user's, not private like a temporary one.
    const mode_t mask = umask(0);
    // The mask can only be read by setting one, so the call above cleared it for a moment and this
    // puts it back.
    umask(mask);
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // With a mask of 022 this expects 0644.
    EXPECT_EQ(info.st_mode & 0777, 0666u & ~mask);
}

TEST_F(DataFilesTest, PlainFileWhereTheDirectoryShouldBe) {
    std::ofstream(dataDir) << "in the way";
    PosixDataFiles files(dataDir.string());
    std::string error;
    EXPECT_FALSE(files.makeDirectory(dataDir.string(), error));
    EXPECT_EQ(files.writeWhole(files.join(dataDir.string(), "R.csv"), "x\n", error), WriteResult::Failed);
    EXPECT_NE(error.find("Not a directory"), std::string::npos) << error;
    EXPECT_EQ(names_in(root), std::set<std::string>{"VX-350lab"});
}

// Another monitor on the same folder writes a file of the same name between
// the check for a free name and the rename into place.
struct RacingFiles : PosixDataFiles {
    using PosixDataFiles::PosixDataFiles;
    std::string takenPath;
    bool exists(const std::string& path) override {
        const bool there = PosixDataFiles::exists(path);
        // Fires on the first check of takenPath only, as the file is there from then on. The
        // caller still gets the earlier answer, that the name is free.
        if (!there && path == takenPath) std::ofstream(path) << "another monitor's file\n";
        return there;
    }
};

// The first name passes the check and is then taken, so the rename must refuse to replace it. The
// save goes on to the _2 name, and run->fileName follows, so that the run and the disk agree on
// where the samples went.
TEST_F(DataFilesTest, ANameTakenBetweenTheCheckAndTheRenameKeepsItsFile) {
    RacingFiles files(dataDir.string());
    files.takenPath = (dataDir / "R240303-0905-07.csv").string();
    auto run = run_of_one_sample();

    const SaveOutcome outcome = save_data_file(*run, files);

    EXPECT_EQ(outcome.result, SaveResult::Written);
    EXPECT_EQ(outcome.path, (dataDir / "R240303-0905-07_2.csv").string());
    EXPECT_TRUE(outcome.problem.empty()) << outcome.problem;
    EXPECT_EQ(read_file(files.takenPath), "another monitor's file\n");
    EXPECT_NE(read_file(dataDir / "R240303-0905-07_2.csv").find("\n 1, N , 123.4 ,"), std::string::npos);
    EXPECT_EQ(names_in(dataDir), (std::set<std::string>{"R240303-0905-07.csv", "R240303-0905-07_2.csv"}));
    EXPECT_STREQ(run->fileName, "R240303-0905-07_2.csv");
}

// In a child process, so that a changed user or file-size limit stays there.
// The child reports on stderr and exits 0 only if nothing was left behind.
TEST_F(DataFilesTest, FileSizeLimitLeavesNoFile) {
    PosixDataFiles files(dataDir.string());
    std::string error;
    ASSERT_TRUE(files.makeDirectory(dataDir.string(), error));
    const std::string path = files.join(dataDir.string(), "R240303-0905-07.csv");
    const auto child = [&] {
        // By default this signal kills a process that writes past its limit. Ignored, it lets the
        // write fail with an error that writeWhole can report.
        signal(SIGXFSZ, SIG_IGN);
        // 64 KiB against a limit of 4 KiB: the write fails partway, with a part of the file
        // already on disk to clean up.
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        const bool written = files.writeWhole(path, std::string(64 * 1024, 'x'), error) == WriteResult::Written;
        std::fprintf(stderr, "%s\n", error.c_str());
        _exit(!written && names_in(dataDir).empty() ? 0 : 1);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "Cannot write the file: File too large");
}

TEST_F(DataFilesTest, UnwritableDirectoryGivesTheFileErrorWithTheSystemsReason) {
    PosixDataFiles files(dataDir.string());
    std::string error;
    ASSERT_TRUE(files.makeDirectory(dataDir.string(), error));
    // mkdtemp makes the folder private to its owner, so the ordinary user in the child needs the
    // execute bit to reach dataDir inside it.
    fs::permissions(root, fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
    // No write bit for anyone, but read stays, because the child lists the folder with names_in.
    fs::permissions(dataDir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                 fs::perms::others_exec);
    auto run = run_of_one_sample();
    // The group is changed before the user, since setgid is no longer allowed once root is given
    // up. Exit code 2 means that the change failed, 1 that the save was not reported as failed or
    // left a file.
    const auto child = [&] {
        // The superuser writes anywhere: become an ordinary user first.
        if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(2);
        const SaveOutcome outcome = save_data_file(*run, files);
        std::fprintf(stderr, "%s: %s\n", kFileErrorTitle, outcome.problem.c_str());
        const bool reported = outcome.result == SaveResult::Failed && !outcome.problem.empty();
        _exit(reported && names_in(dataDir).empty() ? 0 : 1);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0),
                "File error: The data file .*R240303-0905-07.csv .*Permission denied");
}

}  // namespace
}  // namespace vx
