#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/qt/desktop_launcher.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

class DesktopLauncherTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/vx350-path-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        bin_ = pattern;
    }
    void TearDown() override { fs::remove_all(bin_); }

    void program(const std::string& name, const std::string& body = "exit 0") {
        const fs::path file = bin_ / name;
        std::ofstream(file) << "#!/bin/sh\n" << body << "\n";
        fs::permissions(file, fs::perms::owner_all);
    }

    struct Found {
        bool found;
        std::string program;
        std::vector<std::string> leading;
    };
    Found find() {
        DesktopLauncher launcher({bin_.string()});
        Found f{false, "", {"stale"}};
        f.found = launcher.findSpreadsheet(f.program, f.leading);
        return f;
    }

    fs::path bin_;
};

TEST_F(DesktopLauncherTest, TheDesktopDefaultForCsvComesFirst) {
    program("xdg-mime", "echo calc.desktop");
    program("xdg-open");
    program("gnumeric");
    const Found f = find();
    ASSERT_TRUE(f.found);
    EXPECT_EQ(f.program, (bin_ / "xdg-open").string());
    EXPECT_TRUE(f.leading.empty());
}

TEST_F(DesktopLauncherTest, WithoutADesktopDefaultTheFirstKnownSpreadsheetIsUsed) {
    const struct {
        const char* what;
        std::vector<std::string> installed;
        std::string expected;
        std::vector<std::string> leading;
    } cases[] = {
        {"all three", {"gnumeric", "localc", "libreoffice"}, "libreoffice", {"--calc"}},
        {"no libreoffice", {"gnumeric", "localc"}, "localc", {}},
        {"gnumeric only", {"gnumeric"}, "gnumeric", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(bin_);
        fs::create_directory(bin_);
        program("xdg-mime", "exit 4");  // no default application for text/csv
        program("xdg-open");
        for (const auto& name : c.installed) program(name);
        const Found f = find();
        ASSERT_TRUE(f.found);
        EXPECT_EQ(f.program, (bin_ / c.expected).string());
        EXPECT_EQ(f.leading, c.leading);
    }
}

TEST_F(DesktopLauncherTest, NoSpreadsheetIsFoundWhenNoneIsInstalled) {
    program("xdg-open");
    EXPECT_FALSE(find().found);
}

TEST_F(DesktopLauncherTest, TheFileReachesTheProgramAsOneArgumentWithoutAShell) {
    const fs::path out = bin_ / "arguments";
    program("show-args", "for a in \"$@\"; do echo \"[$a]\"; done > " + out.string() + ".part; mv " +
                             out.string() + ".part " + out.string());
    const std::string file = "/data/R 2024;03 $(touch hacked) 'x'.csv";
    DesktopLauncher launcher({bin_.string()});
    ASSERT_EQ(launcher.launch((bin_ / "show-args").string(), {"--calc", file}), 0);

    for (int i = 0; i < 500 && !fs::exists(out); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "[--calc]\n[" + file + "]\n");
    EXPECT_FALSE(fs::exists("hacked"));
    EXPECT_NE(launcher.launch((bin_ / "missing").string(), {file}), 0);
}

}  // namespace
}  // namespace vx
