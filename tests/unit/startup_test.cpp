/*
 * Tests run_window from start to end on fakes: recovery of journals, search for the port, opening
 * it, showing the window, the loop and the clean-up. StartupRig builds the parts, and run() starts
 * them with a port or with none. A start without a usable port returns -1; the other ends shown
 * return 0. What holds during the loop is noted by a callback given to onRun, because closing
 * changes it again before run() returns.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/frame.h"
#include "record/journal_format.h"
#include "tests/support/fakes.h"
#include "window/control_ids.h"
#include "window/window_run.h"

namespace vx::test {
namespace {

const std::string kDir = "/data/VX-350lab/";

// As TestRig, but the window is not started: run_window starts it.
struct StartupRig {
    // Declared first, as the window and the serial port are given its address and write to this
    // one log, which shows the order of their calls.
    OpLog log;
    FakeUi ui{&log};
    FakeSerial com{&log};
    FixedClock clock;
    MemoryFiles files;
    FakeLauncher launcher;
    // On the heap: a file's samples live in it.
    std::unique_ptr<Session> owned = std::make_unique<Session>(SessionServices{com, clock, files});
    Session& session = *owned;
    WindowPresenter presenter{session, ui, files, launcher};

    // nullopt stands for a search that finds no port.
    int run(std::optional<std::string> port) {
        ScriptedFinder finder(std::move(port));
        return run_window(session, presenter, ui, finder);
    }
    // Puts bytes on the input queue and runs ticks until a read tick has parsed them.
    void receive(const std::vector<uint8_t>& bytes) {
        com.feed(bytes);
        // If the next tick is not one that reads, an extra one is spent to get there; the last
        // tick then parses the bytes.
        if (!session.nextTickReads()) ui.tick();
        ui.tick();
    }
};

struct StartupTest : ::testing::Test {
    StartupRig rig;
};

// A run of one sample that the last session left in its journal.
void leave_a_journal(StartupRig& rig) {
    auto left = std::make_unique<RecordingRun>();
    std::snprintf(left->fileName, sizeof left->fileName, "R240303-0905-07.csv");
    left->fileStart = rig.clock.time;
    left->samples[0] = 1234;
    left->sampleCount = 1;
    JournalRecord record;
    sample_journal_record(*left, 1, record);
    // The journal is named after the data file and holds the header followed by the sample record.
    // The record's length is passed, so it is taken whole even if it contains zero bytes.
    rig.files.journals[kDir + "R240303-0905-07.csv.journal"] = journal_header(*left) + std::string(record, sizeof record);
}

TEST_F(StartupTest, NoMeterPortSaysNoMeterWasFoundWhereItWasLookedForAndShowsNoWindow) {
    EXPECT_EQ(rig.run(std::nullopt), -1);
    ASSERT_EQ(rig.ui.popups().size(), 1u);
    EXPECT_EQ(rig.ui.popups()[0].title, "No meter found");
    EXPECT_EQ(rig.ui.popups()[0].message,
              "No meter was found: the system lists no serial port of USB device 10C4:EA60, "
              "and VX350_PORT names none.\n"
              "Plug the meter in and try again, or set VX350_PORT to the meter's port, such as /dev/ttyUSB0.");
    EXPECT_TRUE(rig.ui.popups()[0].modal);
    EXPECT_EQ(rig.session.portOpening(), PortOpening::NotFound);
    EXPECT_FALSE(rig.ui.loaded());
    EXPECT_FALSE(rig.ui.displayed());
    // -1 means the log has no such entry: opening was not even tried.
    EXPECT_EQ(rig.log.indexOf("open"), -1);
}

TEST_F(StartupTest, PortThatCannotBeOpenedShowsTheConnectErrorAndNoWindow) {
    rig.com.failOn("open");
    rig.com.setErrorText("/dev/ttyUSB4: in use by another program (vx350-record, process 4711)");
    EXPECT_EQ(rig.run("/dev/ttyUSB4"), -1);
    ASSERT_EQ(rig.ui.popups().size(), 1u);
    EXPECT_EQ(rig.ui.popups()[0].title, "Connect error");
    EXPECT_EQ(rig.ui.popups()[0].message, "Check USB cable connection!\n"
                                          "/dev/ttyUSB4: in use by another program (vx350-record, process 4711)");
    EXPECT_TRUE(rig.ui.popups()[0].modal);
    EXPECT_EQ(rig.session.portOpening(), PortOpening::Failed);
    EXPECT_FALSE(rig.ui.loaded());
    EXPECT_FALSE(rig.ui.displayed());
    // No tick was started, since there is no open port to read.
    EXPECT_EQ(rig.log.indexOf("timer on"), -1);
}

TEST_F(StartupTest, OpensThePortAndShowsTheWindow) {
    // The session's settings before the window: the window's own replace them.
    rig.session.setTriggerOnly(true);
    // 42 is a value the control does not hold, so a setting taken over from the control can be
    // told from one left alone.
    rig.session.setRecordCycle(42.0f);
    bool timerOnWhileRunning = false;
    rig.ui.onRun([&] { timerOnWhileRunning = rig.ui.timerEnabled(); });

    EXPECT_EQ(rig.run("COM12"), 0);
    EXPECT_TRUE(rig.ui.popups().empty());
    EXPECT_EQ(rig.com.openedDevice, "COM12");
    EXPECT_EQ(rig.session.portOpening(), PortOpening::Open);
    EXPECT_TRUE(rig.ui.displayed());
    EXPECT_TRUE(timerOnWhileRunning);
    EXPECT_EQ(rig.ui.text(DISPLAY_READING), " ");
    EXPECT_EQ(rig.ui.text(DISPLAY_CAPTURE), " ");
    EXPECT_FALSE(rig.session.runSettings().triggerOnly);
    EXPECT_EQ(rig.ui.control(CHECK_TRIG_ONLY).boxValue, 0);
    EXPECT_TRUE(rig.ui.dimmed(NUM_RECORD_CYCLE)) << "operable only once the meter is ready";
    EXPECT_NE(rig.session.runSettings().cycleSeconds, 42.0f);
    EXPECT_EQ(rig.session.runSettings().cycleSeconds, rig.ui.value(NUM_RECORD_CYCLE));
}

// The output still leaving before the port closes is shown on the real port.
TEST_F(StartupTest, ClosingTheWindowStopsTheTickClosesThePortAndEndsTheLoop) {
    bool openWhileShown = false;
    // The close comes from within the loop, as from a user; the port must still be open at that
    // moment.
    rig.ui.onRun([&] {
        openWhileShown = rig.com.isOpen;
        rig.ui.close();
    });
    EXPECT_EQ(rig.run("/dev/ttyUSB0"), 0);
    EXPECT_TRUE(openWhileShown);
    EXPECT_FALSE(rig.com.isOpen);
    EXPECT_FALSE(rig.ui.timerEnabled());
    EXPECT_TRUE(rig.ui.quitRequested());
    EXPECT_NE(rig.log.indexOf("discard"), -1) << "the window is let go";
    EXPECT_TRUE(rig.ui.popups().empty());
    // No recording was made, so closing has no automatic power-off to give back and sends nothing.
    EXPECT_TRUE(rig.com.writes.empty());
}

// Saved at every start, before the port is looked for: also when no meter is there.
TEST_F(StartupTest, RunsThatDidNotEndAreSavedFromTheirJournalsFirst) {
    leave_a_journal(rig);

    // The search finds no port, yet the run is saved, its journal removed and the recovery told
    // before the missing meter.
    EXPECT_EQ(rig.run(std::nullopt), -1);

    EXPECT_EQ(rig.files.files.count(kDir + "R240303-0905-07.csv"), 1u);
    EXPECT_TRUE(rig.files.journals.empty());
    EXPECT_EQ(rig.files.temporaryCleanups, 1);
    ASSERT_EQ(rig.ui.popups().size(), 2u);
    EXPECT_EQ(rig.ui.popups()[0].title, "Recordings recovered");
    EXPECT_EQ(rig.ui.popups()[1].title, "No meter found");
}

// What the user sees first is a window on an open port, a tick running and
// the last session's runs already saved.
TEST_F(StartupTest, BeforeTheWindowShowsTheRunsAreSavedAndThePortIsOpen) {
    leave_a_journal(rig);
    struct {
        bool portOpen = false, ticking = false, runSaved = false, told = false;
    } atShow;
    rig.ui.onRun([&] {
        atShow.portOpen = rig.com.isOpen && rig.com.openedDevice == "COM7";
        atShow.ticking = rig.ui.timerEnabled();
        // Both are needed: the data file exists and its journal is gone, so the next start would
        // not recover the run a second time.
        atShow.runSaved = rig.files.journals.empty() && rig.files.files.count(kDir + "R240303-0905-07.csv") == 1;
        atShow.told = !rig.ui.popups().empty() && rig.ui.popups()[0].title == "Recordings recovered";
    });

    EXPECT_EQ(rig.run("COM7"), 0);
    EXPECT_TRUE(atShow.portOpen);
    EXPECT_TRUE(atShow.ticking);
    EXPECT_TRUE(atShow.runSaved);
    EXPECT_TRUE(atShow.told);
}

// As at the end of the desktop session: the loop ends without the window's close.
TEST_F(StartupTest, ALoopThatEndsDuringARunEndsItAsTheCloseDoes) {
    const std::vector<uint8_t> readings = readingFrame(1234) + readingFrame(1234);
    // An ASSERT that fails inside the callback leaves just the callback, and run() goes on;
    // running then stays false, and the check after the loop stops the test.
    bool running = false;
    rig.ui.onRun([&] {
        // The status comes first, as the record controls are dimmed until the meter is ready.
        rig.receive(statusFrame(STATUS_POWER) + readings);
        ASSERT_TRUE(rig.session.meter().autoOffEnabled);
        ASSERT_TRUE(rig.ui.enterValue(NUM_RECORD_CYCLE, 0.1));
        ASSERT_TRUE(rig.ui.commit(SW_RECORD));
        rig.receive(readings);
        running = rig.session.recording();
    });

    EXPECT_EQ(rig.run("COM3"), 0);

    ASSERT_TRUE(running);
    // The callback did not close the window, so run_window itself must have ended the run, written
    // the file and dropped the journal.
    EXPECT_FALSE(rig.session.recording());
    EXPECT_EQ(rig.files.files.count(kDir + "R240303-0905-07.csv"), 1u);
    EXPECT_TRUE(rig.files.journals.empty());
    // The automatic power-off switched off for the run, and given back on closing.
    ASSERT_EQ(rig.com.writes.size(), 2u);
    EXPECT_EQ(rig.com.writes.back(), (std::vector<uint8_t>{0x02, 0xC5, 0x38}));
    EXPECT_FALSE(rig.com.isOpen);
    EXPECT_TRUE(rig.ui.quitRequested());
}

TEST(Startup, AWindowThatCannotBeLoadedOrShownEndsQuietlyWithStatusZero) {
    // One of the two fails in each round: first loading, then display. Unlike a missing port,
    // neither gives -1 or a message.
    for (bool failLoad : {true, false}) {
        SCOPED_TRACE(failLoad ? "load fails" : "display fails");
        StartupRig rig;
        rig.ui.failLoad(failLoad);
        rig.ui.failDisplay(!failLoad);
        bool ran = false;
        rig.ui.onRun([&] { ran = true; });
        EXPECT_EQ(rig.run("COM3"), 0);
        EXPECT_FALSE(ran);
        EXPECT_TRUE(rig.ui.popups().empty());
        EXPECT_FALSE(rig.ui.displayed());
        EXPECT_FALSE(rig.ui.loaded());
        // The window is discarded in both rounds, also when loading failed.
        EXPECT_NE(rig.log.indexOf("discard"), -1);
    }
}

}  // namespace
}  // namespace vx::test
