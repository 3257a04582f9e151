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

namespace vx {
namespace {

using test::operator+;
using test::TestRig;

const std::string kDir = "/data/VX-350lab/";

class ScriptedFinder : public PortFinder {
public:
    explicit ScriptedFinder(std::optional<std::string> port) : port_(std::move(port)) {}
    bool findMeterPort(std::string& deviceName) override {
        if (port_) deviceName = *port_;
        return port_.has_value();
    }

private:
    std::optional<std::string> port_;
};

struct StartupTest : ::testing::Test {
    TestRig rig;
    int run(std::optional<std::string> port) {
        ScriptedFinder finder(std::move(port));
        return run_window(rig.session, rig.ui, finder);
    }
};

TEST_F(StartupTest, NoMeterPortSaysNoMeterWasFoundWhereItWasLookedForAndShowsNoWindow) {
    EXPECT_EQ(run(std::nullopt), -1);
    ASSERT_EQ(rig.ui.popups().size(), 1u);
    EXPECT_EQ(rig.ui.popups()[0].title, "No meter found");
    EXPECT_EQ(rig.ui.popups()[0].message,
              "No meter was found: the system lists no serial port of USB device 10C4:EA60, "
              "and VX350_PORT names none.\n"
              "Plug the meter in and try again, or set VX350_PORT to the meter's port, such as /dev/ttyUSB0.");
    EXPECT_EQ(rig.session.portOpening(), PortOpening::NotFound);
    EXPECT_FALSE(rig.ui.displayed());
    EXPECT_EQ(rig.log.indexOf("open"), -1);
}

TEST_F(StartupTest, PortThatCannotBeOpenedShowsTheConnectErrorAndNoWindow) {
    rig.com.failOn("open");
    EXPECT_EQ(run("COM4"), -1);
    ASSERT_EQ(rig.ui.popups().size(), 1u);
    EXPECT_EQ(rig.ui.popups()[0].title, "Connect error");
    EXPECT_EQ(rig.ui.popups()[0].message, "Check USB cable connection!");
    EXPECT_EQ(rig.session.portOpening(), PortOpening::Failed);
    EXPECT_FALSE(rig.ui.displayed());
    EXPECT_EQ(rig.log.indexOf("timer on"), -1);
}

TEST_F(StartupTest, OpensThePortAndShowsTheWindow) {
    rig.ui.setValue(DISPLAY_READING, std::string_view("stale"));
    rig.ui.setAttribute(DISPLAY_READING, ATTR_TEXT_JUSTIFY, 0);
    rig.session.run.triggerOnly = 1;
    bool timerOnWhileRunning = false;
    rig.ui.onRun([&] { timerOnWhileRunning = rig.ui.timerEnabled(); });

    EXPECT_EQ(run("COM12"), 0);
    EXPECT_TRUE(rig.ui.popups().empty());
    EXPECT_EQ(rig.com.openedDevice, "COM12");
    EXPECT_EQ(rig.session.portOpening(), PortOpening::Open);
    EXPECT_TRUE(rig.ui.displayed());
    EXPECT_TRUE(timerOnWhileRunning);
    EXPECT_EQ(rig.ui.text(DISPLAY_READING), " ");
    EXPECT_TRUE(rig.ui.rightAligned(DISPLAY_READING));
    EXPECT_EQ(rig.ui.text(DISPLAY_CAPTURE), " ");
    EXPECT_EQ(rig.session.run.triggerOnly, 0);
}

TEST_F(StartupTest, ClosingTheWindowStopsTheTickLetsTheOutputLeaveAndClosesThePortThenEndsTheLoop) {
    rig.ui.onRun([&] { rig.ui.close(); });
    EXPECT_EQ(run("/dev/ttyUSB0"), 0);
    const std::vector<std::string> expected = {"open", "timer on", "timer off", "drain", "flushInput",
                                               "close", "quit", "discard"};
    EXPECT_EQ(rig.log.entries, expected);
    EXPECT_FALSE(rig.com.isOpen);
    EXPECT_TRUE(rig.ui.popups().empty());
    EXPECT_TRUE(rig.com.writes.empty());
}

// Saved at every start, before the port is looked for: also when no meter is there.
TEST_F(StartupTest, RunsThatDidNotEndAreSavedFromTheirJournalsFirst) {
    auto left = std::make_unique<RecordingRun>();
    std::snprintf(left->fileName, sizeof left->fileName, "R240303-0905-07.csv");
    left->fileStart = rig.clock.time;
    left->samples[0] = 1234;
    left->sampleCount = 1;
    JournalRecord record;
    latest_sample_record(*left, record);
    rig.files.journals[kDir + "R240303-0905-07.csv.journal"] = journal_header(*left) + std::string(record, sizeof record);

    EXPECT_EQ(run(std::nullopt), -1);

    EXPECT_EQ(rig.files.files.count(kDir + "R240303-0905-07.csv"), 1u);
    EXPECT_TRUE(rig.files.journals.empty());
    EXPECT_EQ(rig.files.temporaryCleanups, 1);
    ASSERT_EQ(rig.ui.popups().size(), 2u);
    EXPECT_EQ(rig.ui.popups()[0].title, "Recordings recovered");
    EXPECT_EQ(rig.ui.popups()[1].title, "No meter found");
}

// As at the end of the desktop session: the loop ends without the window's close.
TEST_F(StartupTest, ALoopThatEndsDuringARunEndsItAsTheCloseDoes) {
    const std::vector<uint8_t> readings = test::readingFrame(1234) + test::readingFrame(1234);
    rig.ui.onRun([&] {
        rig.receive(test::statusFrame(STATUS_POWER) + readings);
        rig.ui.enterValue(NUM_RECORD_CYCLE, 0.1);
        ASSERT_TRUE(rig.ui.commit(SW_RECORD));
        rig.receive(readings);
        ASSERT_TRUE(rig.session.run.running);
    });

    EXPECT_EQ(run("COM3"), 0);

    EXPECT_FALSE(rig.session.run.running);
    EXPECT_EQ(rig.files.files.count(kDir + "R240303-0905-07.csv"), 1u);
    EXPECT_TRUE(rig.files.journals.empty());
    EXPECT_EQ(rig.com.writes.back(), (std::vector<uint8_t>{0x02, 0xC5, 0x38}));
    EXPECT_FALSE(rig.com.isOpen);
    EXPECT_TRUE(rig.ui.quitRequested());
}

TEST_F(StartupTest, AWindowThatCannotBeLoadedOrShownEndsQuietlyWithStatusZero) {
    for (bool failLoad : {true, false}) {
        SCOPED_TRACE(failLoad ? "load fails" : "display fails");
        TestRig fresh;
        fresh.ui.failLoad(failLoad);
        fresh.ui.failDisplay(!failLoad);
        bool ran = false;
        fresh.ui.onRun([&] { ran = true; });
        ScriptedFinder finder("COM3");
        EXPECT_EQ(run_window(fresh.session, fresh.ui, finder), 0);
        EXPECT_FALSE(ran);
        EXPECT_TRUE(fresh.ui.popups().empty());
        EXPECT_FALSE(fresh.ui.displayed());
        EXPECT_NE(fresh.log.indexOf("discard"), -1);
    }
}

}  // namespace
}  // namespace vx
