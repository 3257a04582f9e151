/*
 * Tests what the open-data button does, with fakes for the window, the launcher and the files.
 * Committing SW_OPEN_DATA first needs a spreadsheet program; then a file dialog opens, and the
 * chosen file goes to the program as an argument. The tests follow that path and its exits: no
 * program, a dialog left without a choice, a failed start, and an event that is no commit.
 */
#include <gtest/gtest.h>

#include "record/file_name.h"
#include "window/spreadsheet_opener.h"
#include "tests/support/fakes.h"

namespace vx {
namespace {

using test::TestRig;

class SpreadsheetOpener : public ::testing::Test {
protected:
    TestRig rig;
    // A ready meter: the window's functions are operable.
    void SetUp() override { rig.meterReady(); }
    void pressOpen() { ASSERT_TRUE(rig.ui.commit(SW_OPEN_DATA)); }
};

TEST(SpreadsheetOpenerLaunch, HandsTheChosenFileOverAsOneArgumentOfItsOwn) {
    struct Case {
        const char* name;
        std::vector<std::string> leading;
        std::string file;
    };
    // The file name travels as one element of an argument list, so blanks, quotes and $( ) must
    // come out exactly as they went in; nothing may split or interpret them.
    const Case cases[] = {
        {"plain", {}, "/data/VX-350lab/R240303-0905-07.csv"},
        {"blanks", {}, "/home/ann/My Data/run 1.csv"},
        {"shell characters", {}, "/tmp/a.csv; rm -rf ~ && $(reboot) `id` | \"q\" 'x' > y.csv"},
        {"after the finder's own arguments", {"--calc"}, "/home/ann/My Data/run 1.csv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A rig for each case keeps the launch count at 1; a shared one would add up.
        TestRig fresh;
        fresh.meterReady();
        fresh.launcher.program = "/usr/bin/libreoffice";
        fresh.launcher.leading = c.leading;
        fresh.ui.answerFileDialog(1, c.file);
        ASSERT_TRUE(fresh.ui.commit(SW_OPEN_DATA));

        ASSERT_EQ(fresh.launcher.launches.size(), 1u);
        EXPECT_EQ(fresh.launcher.launches[0].first, "/usr/bin/libreoffice");
        // The finder's arguments come first and the file last: --calc, then the path.
        auto expected = c.leading;
        expected.push_back(c.file);
        EXPECT_EQ(fresh.launcher.launches[0].second, expected);
        EXPECT_TRUE(fresh.ui.popups().empty());
    }
}

TEST_F(SpreadsheetOpener, AsksForADataFileInTheDataDirectory) {
    rig.files.directory = "/home/ann/VX-350lab";
    pressOpen();
    ASSERT_EQ(rig.ui.fileDialogs().size(), 1u);
    const auto& d = rig.ui.fileDialogs()[0];
    EXPECT_EQ(d.directory, "/home/ann/VX-350lab");
    EXPECT_EQ(d.pattern, kDataFilePattern);
    EXPECT_EQ(d.title, "Open a data file in the spreadsheet program");
}

TEST_F(SpreadsheetOpener, CancelledOrFailedDialogDoesNothing) {
    // A path is supplied with both results, to show that the result decides and the path is then
    // ignored.
    for (int result : {0, -1}) {
        SCOPED_TRACE(result);
        rig.ui.answerFileDialog(result, "/data/VX-350lab/R240303-0905-07.csv");
        pressOpen();
    }
    // Both rounds share one rig, so two dialogs are expected.
    EXPECT_EQ(rig.ui.fileDialogs().size(), 2u);
    EXPECT_TRUE(rig.launcher.launches.empty());
    EXPECT_TRUE(rig.ui.popups().empty());
}

TEST_F(SpreadsheetOpener, NoSpreadsheetProgramNamesThoseTriedAndShowsNoDialog) {
    rig.launcher.installed = false;
    pressOpen();
    ASSERT_EQ(rig.ui.popups().size(), 1u);
    EXPECT_EQ(rig.ui.popups()[0].title, "No spreadsheet program found");
    EXPECT_EQ(rig.ui.popups()[0].message,
              "No program to open the data file was found: the desktop names no default application for text/csv, "
              "and none of libreoffice --calc, localc and gnumeric is installed.");
    // The program is looked for before the user is asked to choose a file, so without one the
    // dialog is not reached.
    EXPECT_TRUE(rig.ui.fileDialogs().empty());
    EXPECT_TRUE(rig.launcher.launches.empty());
}

TEST_F(SpreadsheetOpener, FailedStartNamesTheProgramAndTheReason) {
    rig.launcher.launchFails = true;
    rig.launcher.launchError = "execv: Permission denied";
    rig.ui.answerFileDialog(1, "/data/VX-350lab/R240303-0905-07.csv");
    pressOpen();
    // The fake notes the attempt although it fails, so the launch is counted.
    EXPECT_EQ(rig.launcher.launches.size(), 1u);
    ASSERT_EQ(rig.ui.popups().size(), 1u);
    EXPECT_EQ(rig.ui.popups()[0].title, "Spreadsheet program not started");
    EXPECT_EQ(rig.ui.popups()[0].message,
              "The spreadsheet program /usr/bin/localc could not be started.\nexecv: Permission denied");
}

TEST_F(SpreadsheetOpener, ActsOnCommitOnly) {
    // Sent straight to the presenter, as a right click is no commit.
    rig.presenter.controlEvent(SW_OPEN_DATA, EVENT_RIGHT_CLICK, 0, 0);
    EXPECT_TRUE(rig.ui.fileDialogs().empty());
}

}  // namespace
}  // namespace vx
