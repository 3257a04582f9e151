/*
 * Checks how DesktopLauncher chooses a program for CSV files and how it starts one, with small
 * shell scripts in a temporary folder as the installed programs. The launcher is given just that
 * folder to search, so the machine's own spreadsheets do not enter. The choice rests on a question
 * put to xdg-mime: askDesktop or a first search starts it, and awaitTheAnswer runs the event loop
 * until the answer is in. With a default named, findSpreadsheet gives xdg-open; until then, or
 * without one, it tries the known spreadsheets in order.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "desktop/desktop_launcher.h"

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
    static Found find(DesktopLauncher& launcher) {
        // The stale entry shows whether findSpreadsheet clears leading: tests that expect it empty
        // would fail if the list were only added to.
        Found f{false, "", {"stale"}};
        f.found = launcher.findSpreadsheet(f.program, f.leading);
        return f;
    }
    static void awaitTheAnswer(DesktopLauncher& launcher) {
        const QDeadlineTimer patience(std::chrono::seconds(30));
        while (!launcher.desktopAnswered() && !patience.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        EXPECT_TRUE(launcher.desktopAnswered());
    }
    // As Open Data finds it once the window has shown and the desktop has had its time to answer.
    Found findAfterTheAnswer() {
        DesktopLauncher launcher({bin_.string()});
        launcher.askDesktop();
        awaitTheAnswer(launcher);
        return find(launcher);
    }

    // The desktop's answer comes by the event loop.
    int argc_ = 1;
    char name_[24] = "desktop_launcher_test";
    char* argv_[2] = {name_, nullptr};
    // Declared after argc_ and argv_ because QCoreApplication takes argc by reference and needs
    // both for as long as it lives.
    QCoreApplication app_{argc_, argv_};
    fs::path bin_;
};

TEST_F(DesktopLauncherTest, TheDesktopDefaultForCsvComesFirst) {
    program("xdg-mime", "echo calc.desktop");
    program("xdg-open");
    program("gnumeric");
    const Found f = findAfterTheAnswer();
    ASSERT_TRUE(f.found);
    EXPECT_EQ(f.program, (bin_ / "xdg-open").string());
    EXPECT_TRUE(f.leading.empty());
}

TEST_F(DesktopLauncherTest, WhileTheDesktopHasNotAnsweredTheKnownSpreadsheetsAreUsed) {
    // Sleeps far longer than the test runs, so no answer can come. exec puts sleep in the shell's
    // place, which leaves a single process to end with the launcher.
    program("xdg-mime", "exec sleep 600");
    program("xdg-open");
    program("gnumeric");
    DesktopLauncher launcher({bin_.string()});
    launcher.askDesktop();
    ASSERT_FALSE(launcher.desktopAnswered());
    const Found f = find(launcher);
    ASSERT_TRUE(f.found);
    EXPECT_EQ(f.program, (bin_ / "gnumeric").string());
    EXPECT_FALSE(launcher.desktopAnswered());
}

// The question runs programs of its own: not while the window is made, only
// once it is told to ask, or at the first search.
TEST_F(DesktopLauncherTest, TheDesktopIsAskedWhenToldOrAtTheFirstSearch) {
    const fs::path asked = bin_ / "asked";
    // Each run adds a line to the file, so its text tells how often the question was asked.
    program("xdg-mime", "echo once >> " + asked.string() + "; echo calc.desktop");
    program("xdg-open");
    program("gnumeric");
    DesktopLauncher untold({bin_.string()});
    DesktopLauncher launcher({bin_.string()});
    // This search also starts the question, as askDesktop is not called here; gnumeric is the
    // choice for want of an answer, and the same search gives xdg-open once it is in.
    EXPECT_EQ(find(launcher).program, (bin_ / "gnumeric").string()) << "the first search does not wait for the answer";
    awaitTheAnswer(launcher);
    EXPECT_EQ(find(launcher).program, (bin_ / "xdg-open").string());
    EXPECT_FALSE(untold.desktopAnswered());
    std::ifstream in(asked);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "once\n") << "only the launcher that searched asked";
}

// A program that ends before the desktop answered leaves none of the
// question's programs running.
TEST_F(DesktopLauncherTest, AnUnansweredQuestionEndsWithItsPrograms) {
    const fs::path helper = bin_ / "helper.pid";
    // The sleep is a child of the script, not of the launcher, so ending the script alone would
    // leave it running. Its id is written under another name and then moved, so the test cannot
    // read a file half written.
    program("xdg-mime", "sleep 600 & echo $! > " + helper.string() + ".part; mv " + helper.string() + ".part " +
                            helper.string() + "; wait");
    program("xdg-open");
    pid_t pid = 0;
    {
        DesktopLauncher launcher({bin_.string()});
        launcher.askDesktop();
        const QDeadlineTimer patience(std::chrono::seconds(30));
        while (!fs::exists(helper) && !patience.hasExpired()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream(helper) >> pid;
        ASSERT_GT(pid, 0);
    }
    // Gone, or a zombie waiting to be reaped by whoever adopted it.
    const auto running = [pid] {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string field, state;
        // The fields are process id, name and state, so the third read is the state. For a process
        // that is gone the file does not open, and good() is false.
        stat >> field >> field >> state;
        return stat.good() && state != "Z";
    };
    const QDeadlineTimer patience(std::chrono::seconds(30));
    while (running() && !patience.hasExpired()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(running()) << "the question's sleep " << pid << " runs on";
}

// The order is libreoffice, localc, gnumeric, and only libreoffice takes --calc ahead of the file.
// xdg-mime fails here, which counts as an answer but names no default, so xdg-open is passed over
// though it is installed.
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
        // Starts each case with an empty folder, or programs of the case before would still be
        // found.
        fs::remove_all(bin_);
        fs::create_directory(bin_);
        program("xdg-mime", "exit 4");  // no default application for text/csv
        program("xdg-open");
        for (const auto& name : c.installed) program(name);
        const Found f = findAfterTheAnswer();
        ASSERT_TRUE(f.found);
        EXPECT_EQ(f.program, (bin_ / c.expected).string());
        EXPECT_EQ(f.leading, c.leading);
    }
}

// The folder has no xdg-mime, yet findAfterTheAnswer expects an answer: a question that cannot be
// asked must settle rather than stay open. xdg-open alone does not count as a spreadsheet.
TEST_F(DesktopLauncherTest, NoSpreadsheetIsFoundWhenNoneIsInstalled) {
    program("xdg-open");
    EXPECT_FALSE(findAfterTheAnswer().found);
}

TEST_F(DesktopLauncherTest, TheFileReachesTheProgramAsOneArgumentWithoutAShell) {
    const fs::path out = bin_ / "arguments";
    // Prints each argument in brackets on a line of its own, so a path split at its spaces would
    // show up as several lines.
    program("show-args", "for a in \"$@\"; do echo \"[$a]\"; done > " + out.string() + ".part; mv " +
                             out.string() + ".part " + out.string());
    const std::string file = "/data/R 2024;03 $(touch hacked) 'x'.csv";
    DesktopLauncher launcher({bin_.string()});
    std::string error = "untouched";
    ASSERT_TRUE(launcher.launch((bin_ / "show-args").string(), {"--calc", file}, error));
    EXPECT_EQ(error, "untouched");

    // The program runs on its own after launch returns, so its output is awaited, for at most 500
    // times 10 ms.
    for (int i = 0; i < 500 && !fs::exists(out); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "[--calc]\n[" + file + "]\n");
    EXPECT_FALSE(fs::exists("hacked"));
}

TEST_F(DesktopLauncherTest, AProgramThatCannotStartGivesTheSystemsReason) {
    // Creates an empty file without an execute bit, which even the superuser cannot start.
    const std::ofstream plain(bin_ / "not-a-program");
    const struct {
        const char* what;
        fs::path program;
        const char* reason;
    } cases[] = {
        {"missing", bin_ / "missing", "No such file or directory"},
        {"not executable", bin_ / "not-a-program", "Permission denied"},
    };
    DesktopLauncher launcher({bin_.string()});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_FALSE(launcher.launch(c.program.string(), {"/data/R240303-0905-07.csv"}, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace vx
