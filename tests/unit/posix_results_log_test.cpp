// The results log on a real disk that refuses part of a line, as a full one
// does: the line is refused whole, and the next one starts a line of its own.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "posix/posix_results_log.h"

namespace vx::test {
namespace {

namespace fs = std::filesystem;

TEST(PosixResultsLog, ALineTheDiskCutsShortLeavesNothingBehind) {
    const fs::path folder = fs::temp_directory_path() / ("posix_results_log_test_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    PosixResultsLog log(folder.string());
    ResultRecord record;
    record.time = LocalTime{2026, 12, 18, 10, 0, 0, 0, 0};
    record.station = "line-1";
    std::string error;
    record.part = "P-1";
    ASSERT_TRUE(log.append(record, error)) << error;
    const std::string path = log.pathFor(record);

    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto oldSignal = signal(SIGXFSZ, SIG_IGN);
    rlimit tight = before;
    tight.rlim_cur = fs::file_size(path) + 10;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    record.part = "P-2";
    const bool cut = log.append(record, error);
    setrlimit(RLIMIT_FSIZE, &before);
    signal(SIGXFSZ, oldSignal);
    EXPECT_FALSE(cut);
    EXPECT_EQ(error, "cannot write it: File too large");

    record.part = "P-3";
    ASSERT_TRUE(log.append(record, error)) << error;
    std::ifstream in(path);
    std::vector<std::string> parts;
    for (std::string line; std::getline(in, line);) parts.push_back(line);
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_NE(parts[1].find(",line-1,"), std::string::npos) << parts[1];
    EXPECT_NE(parts[1].find(",P-1,"), std::string::npos) << parts[1];
    std::string third = parts[1];
    third.replace(third.find("P-1"), 3, "P-3");
    EXPECT_EQ(parts[2], third);
    fs::remove_all(folder);
}

}  // namespace
}  // namespace vx::test
