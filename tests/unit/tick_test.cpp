#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/command.h"
#include "link/frame.h"
#include "tests/support/fakes.h"
#include "tests/unit/meter_rig.h"
#include "window/colours.h"
#include "window/images.h"

namespace vx::test {
namespace {

using Bytes = std::vector<uint8_t>;

struct TickRig : TestRig {
    // One tick with a valid frame waiting, so that the link stays alive: a
    // status report that changes nothing.
    void aliveTick() {
        com.feed(statusFrame(session.meter.lastStatusFlags));
        ui.tick();
    }
    // Ticks without bytes until the link fails; the number of ticks, or -1.
    int ticksUntilLinkFails(int limit) {
        for (int n = 1; n <= limit; ++n) {
            ui.tick();
            if (!ui.popups().empty()) return n;
        }
        return -1;
    }
    int count(const std::string& op) const {
        int n = 0;
        for (const auto& e : log.entries) n += e == op;
        return n;
    }
};

// A status frame that reports the meter on, then readings, then zeros, n bytes in all.
Bytes statusThenReadings(size_t n) {
    Bytes b = statusFrame(onFlags());
    while (b.size() + kMeterFrameLength <= n) b = b + readingFrame(static_cast<int16_t>(b.size()));
    b.resize(n, 0x00);
    return b;
}

TEST(Tick, RunsTheFiveTickCycle) {
    struct Row {
        uint8_t tickCnt;
        bool reads, blinks;
        uint8_t next;
    };
    const Row rows[] = {{0, true, false, 1}, {1, false, false, 2}, {2, true, false, 3},
                        {3, false, false, 4}, {4, true, true, 0}};
    for (const auto& r : rows) {
        SCOPED_TRACE(int{r.tickCnt});
        TickRig rig;
        rig.session.phases.tickInCycle = r.tickCnt;
        rig.session.meter.poweredOn = 1;  // loading: the blink step shows in DISPLAY_READING
        rig.session.meter.loading = 1;
        rig.ui.setValue(DISPLAY_READING, std::string_view("x"));
        rig.ui.tick();
        EXPECT_EQ(rig.count("bytesWaiting"), r.reads ? 1 : 0);
        EXPECT_EQ(rig.ui.text(DISPLAY_READING) != "x", r.blinks);
        EXPECT_EQ(rig.session.phases.tickInCycle, r.next);
    }
}

TEST(Tick, ReadsOneBatchAtMostAndFlushesTheRest) {
    struct Row {
        size_t waiting;
        int readings;  // readings in the part that is parsed
        int flushed;
    };
    const Row rows[] = {{300, 50, 45}, {256, 50, 1}, {255, 50, 0}, {20, 3, 0}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.waiting);
        TickRig rig;
        rig.com.feed(statusThenReadings(r.waiting));
        rig.ui.tick();
        EXPECT_EQ(rig.com.bytesRead, std::min<int>(r.waiting, kBatchMax));
        EXPECT_EQ(rig.session.readings.inBatch, r.readings);
        EXPECT_EQ(rig.com.flushedIn, r.flushed);
        EXPECT_EQ(rig.session.link.silentReadTicks, 1);
        EXPECT_TRUE(rig.ui.popups().empty());
    }
}

TEST(Tick, SilenceFailsTheLinkOnTheFifthEmptyReadTick) {
    // By the phase of the last read tick that brought bytes: ticks until the failure.
    const std::pair<uint8_t, int> rows[] = {{0, 9}, {2, 8}, {4, 8}};
    for (const auto& [phase, ticks] : rows) {
        SCOPED_TRACE(int{phase});
        TickRig rig;
        rig.session.phases.tickInCycle = phase;
        rig.aliveTick();
        EXPECT_EQ(rig.ticksUntilLinkFails(20), ticks);
    }
}

TEST(Tick, LinkThatNeverSpokeFailsOnTheTenthTick) {
    TickRig rig;
    EXPECT_EQ(rig.ticksUntilLinkFails(20), 10);
    ASSERT_EQ(rig.ui.popups().size(), 1u);
    const auto& popup = rig.ui.popups()[0];
    EXPECT_EQ(popup.title, "Connect error");
    EXPECT_EQ(popup.message, "Check USB cable connection!");
    EXPECT_FALSE(popup.timerEnabled);
    EXPECT_TRUE(rig.ui.quitRequested());
    const int timerOff = rig.log.indexOf("timer off");
    const int shown = rig.log.indexOf("popup Connect error");
    const int quit = rig.log.indexOf("quit");
    EXPECT_GE(timerOff, 0);
    EXPECT_LT(timerOff, shown);
    EXPECT_LT(shown, quit);
}

TEST(Tick, FailingPortFailsTheLinkWithoutParsing) {
    struct Row {
        const char* name;
        void (*fail)(FakeSerial&);
        int bytesRead;
    };
    const Row rows[] = {
        {"queue query", [](FakeSerial& c) { c.failOn("bytesWaiting"); }, 0},
        {"third byte", [](FakeSerial& c) { c.failAfterReads(2); }, 2},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        TickRig rig;
        rig.session.link.silentReadTicks = 3;
        rig.com.feed(statusFrame(onFlags()));
        r.fail(rig.com);
        rig.ui.tick();
        EXPECT_EQ(rig.ui.popups().size(), 1u);
        EXPECT_FALSE(rig.ui.timerEnabled());
        EXPECT_EQ(rig.com.bytesRead, r.bytesRead);
        EXPECT_EQ(rig.session.meter.poweredOn, 0);
        EXPECT_EQ(rig.com.flushedIn, 0);
        EXPECT_EQ(rig.session.link.silentReadTicks, 3);
    }
}

TEST(Tick, RestOfTheTickRunsAfterALinkFailure) {
    TickRig rig;
    rig.session.phases.tickInCycle = 4;
    rig.session.meter.poweredOn = 1;
    rig.session.meter.loading = 1;
    rig.com.failOn("bytesWaiting");
    rig.ui.tick();
    EXPECT_EQ(rig.ui.popups().size(), 1u);
    EXPECT_EQ(rig.ui.text(DISPLAY_READING), "     ");
    EXPECT_EQ(rig.session.phases.tickInCycle, 0);
}

TEST(Tick, SendGuardEndsWithTheSecondReadTick) {
    for (uint8_t phase = 0; phase < 5; ++phase) {
        SCOPED_TRACE(int{phase});
        TickRig rig;
        rig.session.phases.tickInCycle = phase;
        send_command(rig.session.link, rig.com, CMD_HOLD);
        int readTicks = 0;
        while (rig.session.link.sendGuardTicks > 0 && readTicks < 3) {
            readTicks += rig.session.phases.tickInCycle % 2 == 0;
            rig.aliveTick();
        }
        EXPECT_EQ(readTicks, 2);
    }
}

TEST(Tick, EachBlinkKeepsItsOwnPhase) {
    TickRig rig;
    rig.session.meter.poweredOn = 1;  // loading
    rig.session.meter.loading = 1;
    rig.session.trigger.armed = 1;
    rig.session.run.running = 1;
    rig.session.run.triggerOnly = 1;  // no periodic samples
    rig.session.trigger.limitsCrossed = 1;
    struct Look {
        const char* reading;
        const char* trigger;
        int title;
        const char* alarm;
    };
    const Look looks[] = {{"     ", img::kTriggerLit, kRed, img::kLimitsCrossed},
                          {"-----", img::kTrigger, kWhite, img::kLimitsInOrder},
                          {"     ", img::kTriggerLit, kRed, img::kLimitsCrossed}};
    for (const auto& look : looks) {
        for (int i = 0; i < 5; ++i) rig.aliveTick();
        EXPECT_EQ(rig.ui.text(DISPLAY_READING), look.reading);
        EXPECT_EQ(rig.ui.image(SW_TRIGGER), look.trigger);
        EXPECT_EQ(rig.ui.color(TITLE_RECORD), look.title);
        EXPECT_EQ(rig.ui.image(PICTURE_LIMITS_ALARM), look.alarm);
    }
}

TEST(Tick, LinkFailureDuringARecordingWritesTheFileBeforeThePopup) {
    TickRig rig;
    rig.receive(statusFrame(onFlags()));
    startRecording(rig, {100, 200});
    rig.files.log = &rig.log;
    rig.log.entries.clear();
    rig.com.failOn("bytesWaiting");
    for (int i = 0; i < 2 && rig.ui.popups().empty(); ++i) rig.ui.tick();
    ASSERT_EQ(rig.ui.popups().size(), 1u);

    const int timerOff = rig.log.indexOf("timer off");
    const int write = rig.log.indexOf("write " + kFirstDataFile);
    ASSERT_GE(timerOff, 0);
    EXPECT_LT(timerOff, write);
    EXPECT_LT(write, rig.log.indexOf("popup Connect error"));
    EXPECT_EQ(rig.log.indexOf("timer on"), -1);
    EXPECT_FALSE(rig.ui.timerEnabled());
    EXPECT_EQ(rig.session.run.running, 0);
}

TEST(Tick, SampleOfAReadTickSeesTheBatchJustParsed) {
    TickRig rig;
    rig.receive(statusFrame(onFlags()));
    rig.ui.enterValue(NUM_RECORD_CYCLE, 0.1);  // a sample every tick
    startRecording(rig, {});
    rig.receive(readingFrame(1234) + readingFrame(1234));
    ASSERT_GT(rig.session.run.sampleCount, 0);
    EXPECT_EQ(rig.session.run.samples[rig.session.run.sampleCount - 1], 1234);
}

}  // namespace
}  // namespace vx::test
