// A meter whose link is lost and comes back: the window stays, the run waits
// for it without samples, and goes on in a continuation file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/command.h"
#include "tests/support/fakes.h"
#include "tests/unit/meter_rig.h"

namespace vx::test {
namespace {

const std::string kContinuation = "/data/VX-350lab/C240303-0905-07.csv";

struct LinkReturnRig {
    EventLog events;
    TestRig rig{&events};
    ScriptedFinder finder{std::nullopt};

    LinkReturnRig() { rig.presenter.setPortFinder(finder); }

    // Ticks without bytes until the meter counts as fallen silent.
    void loseLink() {
        for (int i = 0; i < 20 && rig.session.linkLoss().empty(); ++i) rig.ui.tick();
        ASSERT_EQ(rig.session.linkLoss(), "the meter fell silent");
    }
    // A second of ticks: the port is tried once.
    void waitASecond() {
        for (int i = 0; i < 10; ++i) rig.ui.tick();
    }
    std::vector<std::string> fileNames() const {
        std::vector<std::string> names;
        for (const auto& [path, text] : rig.files.files) names.push_back(path);
        return names;
    }
};

TEST(LinkReturn, ARunGoesOnInAContinuationFileWithEverySampleOfBothMeters) {
    LinkReturnRig t;
    t.rig.meterReady();
    startRecording(t.rig, {100, 200});
    t.loseLink();

    // The file so far is written; the run waits, still stoppable with REC.
    ASSERT_EQ(t.fileNames(), std::vector<std::string>{kFirstDataFile});
    const std::string& first = t.rig.files.files[kFirstDataFile];
    EXPECT_NE(first.find(" 10.0 "), std::string::npos) << first;
    EXPECT_NE(first.find(" 20.0 "), std::string::npos) << first;
    const size_t samplesAtLoss = t.events.samples.size();
    EXPECT_TRUE(t.rig.session.recording());
    EXPECT_EQ(t.rig.session.runState(), RunState::AwaitingMeter);
    EXPECT_EQ(t.rig.ui.text(CAPTION_RECORD_ACTION), "STOP");
    ASSERT_EQ(t.rig.ui.popups().size(), 1u);
    EXPECT_EQ(t.rig.ui.popups()[0].message,
              "Check USB cable connection!\nThe link to the meter was lost: the meter fell silent.\n"
              "The samples so far are saved. The recording goes on in a new file when the meter is back; REC ends it.\n"
              "The port is tried again every second.");
    // Ticks while the meter is away store nothing, and a capture takes no old reading.
    t.waitASecond();
    EXPECT_FALSE(t.rig.session.capture());
    EXPECT_EQ(t.events.samples.size(), samplesAtLoss);
    EXPECT_FALSE(t.rig.com.isOpen);

    // A port that opens but stays silent is tried again, without a second message.
    t.finder.port = "/dev/ttyUSB1";
    t.waitASecond();
    ASSERT_TRUE(t.rig.com.isOpen);
    EXPECT_EQ(t.rig.com.openedDevice, "/dev/ttyUSB1");
    t.loseLink();
    EXPECT_EQ(t.rig.ui.popups().size(), 1u);
    EXPECT_EQ(t.rig.ui.windowTitle(), kDisconnectedWindowTitle);

    // A meter that restarted meanwhile: its automatic power-off is on again.
    t.waitASecond();
    ASSERT_TRUE(t.rig.com.isOpen);
    t.rig.com.writes.clear();
    t.rig.receive(statusFrame(onFlags()) + readingFrame(300));
    EXPECT_EQ(t.rig.ui.windowTitle(), kWindowTitle);
    EXPECT_FALSE(t.rig.ui.dimmed(SW_POWER));
    EXPECT_FALSE(t.rig.ui.dimmed(DISPLAY_READING));
    t.rig.receive(readingFrame(400));
    for (int i = 0; i < 3; ++i) t.rig.ui.tick();

    EXPECT_EQ(t.rig.ui.text(DISPLAY_FILE_NAME), "C240303-0905-07.csv");
    EXPECT_TRUE(t.rig.ui.dimmed(SW_MODE));  // still a run going on
    ASSERT_FALSE(t.rig.com.writes.empty());
    EXPECT_EQ(t.rig.com.writes[0], (std::vector<uint8_t>{kStartByte, CMD_AUTO_OFF, 0x38}));
    t.rig.ui.commit(SW_RECORD);

    EXPECT_FALSE(t.rig.session.recording());
    EXPECT_EQ(t.fileNames(), (std::vector<std::string>{kContinuation, kFirstDataFile}));
    const std::string& continued = t.rig.files.files[kContinuation];
    EXPECT_EQ(continued.find(" 20.0 "), std::string::npos) << continued;
    EXPECT_NE(continued.find(" 30.0 "), std::string::npos) << continued;
    EXPECT_NE(continued.find(" 40.0 "), std::string::npos) << continued;
    EXPECT_EQ(t.events.runEnds, std::vector<RunEnd>{RunEnd::Stopped});
}

TEST(LinkReturn, RecEndsAWaitingRunAndStartsNoneWithoutAMeter) {
    LinkReturnRig t;
    t.rig.meterReady();
    startRecording(t.rig, {100});
    t.loseLink();

    // The automatic power-off that the run switched off cannot be given back on a closed port.
    t.rig.com.writes.clear();
    t.rig.ui.commit(SW_RECORD);
    EXPECT_TRUE(t.rig.com.writes.empty());
    EXPECT_FALSE(t.rig.session.recording());
    EXPECT_EQ(t.events.runEnds, std::vector<RunEnd>{RunEnd::Stopped});
    EXPECT_EQ(t.rig.ui.text(CAPTION_RECORD_ACTION), "START");
    EXPECT_EQ(t.rig.session.startRun(), RunStart::NoLink);
    EXPECT_EQ(t.fileNames(), std::vector<std::string>{kFirstDataFile});
}

}  // namespace
}  // namespace vx::test
