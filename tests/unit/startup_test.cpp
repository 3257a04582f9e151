#include <gtest/gtest.h>

#include <optional>

#include "app/startup.h"
#include "tests/support/fakes.h"
#include "window/control_ids.h"

namespace vx {
namespace {

using test::TestRig;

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

TEST(PortName, TwoCharactersAfterComMakeThePortNumber) {
    const struct {
        const char* name;
        int expected;
    } cases[] = {{"COM3", 3}, {"COM9", 9}, {"COM10", 10}, {"COM12", 12}, {"COM100", 10}, {"COM123", 12},
                 {"/dev/ttyUSB0", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(comport_from_name(c.name), c.expected);
    }
}

struct StartupTest : ::testing::Test {
    TestRig rig;
    int run(std::optional<std::string> port) {
        ScriptedFinder finder(std::move(port));
        return run_monitor(rig.ctx, finder);
    }
};

TEST_F(StartupTest, NoMeterPortShowsTheDriverMessageAndNoWindow) {
    EXPECT_EQ(run(std::nullopt), -1);
    ASSERT_EQ(rig.ui.popups().size(), 1u);
    EXPECT_EQ(rig.ui.popups()[0].title, "Driver not installed");
    EXPECT_EQ(rig.ui.popups()[0].message, "After installing the driver, please try again.\n");
    EXPECT_STREQ(rig.st.ErrorMessage, "After installing the driver, please try again.\n");
    EXPECT_FALSE(rig.ui.displayed());
    EXPECT_EQ(rig.log.indexOf("OpenComConfig"), -1);
}

TEST_F(StartupTest, PortThatCannotBeOpenedShowsTheConnectErrorAndNoWindow) {
    rig.com.failOn("OpenComConfig");
    EXPECT_EQ(run("COM4"), -1);
    ASSERT_EQ(rig.ui.popups().size(), 1u);
    EXPECT_EQ(rig.ui.popups()[0].title, "Connect error");
    EXPECT_EQ(rig.ui.popups()[0].message, "Check USB cable connection!");
    EXPECT_NE(rig.st.RS232Error, 0);
    EXPECT_FALSE(rig.ui.displayed());
    EXPECT_EQ(rig.log.indexOf("timer on"), -1);
    EXPECT_EQ(rig.log.indexOf("SetXMode"), -1);
}

TEST_F(StartupTest, OpensThePortWithTheMeterSettingsAndShowsTheWindow) {
    rig.ui.SetCtrlVal(TEXTMSG_CUR, std::string_view("stale"));
    rig.ui.SetCtrlAttribute(TEXTMSG_CUR, ATTR_TEXT_JUSTIFY, 0);
    rig.st.continue_rec = 1;
    bool timerOnWhileRunning = false;
    rig.ui.onRun([&] { timerOnWhileRunning = rig.ui.timerEnabled(); });

    EXPECT_EQ(run("COM12"), 0);
    EXPECT_TRUE(rig.ui.popups().empty());
    EXPECT_EQ(rig.com.openedDevice, "COM12");
    EXPECT_EQ(rig.com.openedPort, 12);
    EXPECT_EQ(rig.st.comport, 12);
    EXPECT_EQ(rig.st.RS232Error, 0);
    // baud, parity, data bits, stop bits, queues in and out, XON/XOFF, CTS
    const std::vector<long> settings = {rig.com.baud,    rig.com.parity,   rig.com.dataBits, rig.com.stopBits,
                                        rig.com.inQueue, rig.com.outQueue, rig.com.xMode,    rig.com.ctsMode};
    EXPECT_EQ(settings, (std::vector<long>{19200, 0, 8, 1, 2048, 512, 0, 0}));
    EXPECT_DOUBLE_EQ(rig.com.timeout, 1.0);
    EXPECT_TRUE(rig.ui.displayed());
    EXPECT_TRUE(timerOnWhileRunning);
    EXPECT_EQ(rig.ui.text(TEXTMSG_CUR), " ");
    EXPECT_TRUE(rig.ui.ctrl(TEXTMSG_CUR).rightAligned);
    EXPECT_EQ(rig.ui.text(TEXTMSG_TRIG), " ");
    EXPECT_EQ(rig.st.continue_rec, 0);
}

TEST_F(StartupTest, ClosingTheWindowStopsTheTickEmptiesAndClosesThePortThenEndsTheLoop) {
    rig.ui.onRun([&] { rig.ui.close(); });
    EXPECT_EQ(run("/dev/ttyUSB0"), 0);
    const std::vector<std::string> expected = {"OpenComConfig", "SetXMode", "SetCTSMode", "SetComTime",
                                               "timer on",      "timer off", "FlushOutQ", "FlushInQ",
                                               "CloseCom",      "quit",      "discard"};
    EXPECT_EQ(rig.log.entries, expected);
    EXPECT_FALSE(rig.com.open);
    EXPECT_TRUE(rig.ui.popups().empty());
    EXPECT_TRUE(rig.com.writes.empty());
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
        EXPECT_EQ(run_monitor(fresh.ctx, finder), 0);
        EXPECT_FALSE(ran);
        EXPECT_TRUE(fresh.ui.popups().empty());
        EXPECT_FALSE(fresh.ui.displayed());
        EXPECT_NE(fresh.log.indexOf("discard"), -1);
    }
}

}  // namespace
}  // namespace vx
