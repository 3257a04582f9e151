/*
 * Gives tests a temporary root with the path of a data folder in it, which SetUp leaves uncreated,
 * and helpers that show what is on disk.
 */
#pragma once
// A data folder of its own on the real disk for each test, removed afterwards.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace vx::test {

namespace fs = std::filesystem;

inline std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::set<std::string> names_in(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

struct DataFilesTest : ::testing::Test {
    fs::path root;
    fs::path dataDir;

    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vx350-files-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        dataDir = root / "VX-350lab";
    }
    void TearDown() override {
        // A test may have taken the write permission from dataDir, and without it the files inside
        // could not be removed. Errors are ignored because dataDir may not exist.
        std::error_code ignored;
        fs::permissions(dataDir, fs::perms::owner_all, ignored);
        fs::remove_all(root, ignored);
    }
};

}  // namespace vx::test
