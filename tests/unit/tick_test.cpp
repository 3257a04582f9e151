#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/frame.h"
#include "tests/support/fakes.h"
#include "tests/unit/meter_rig.h"
#include "window/colours.h"
#include "window/images.h"

namespace vx::test {
namespace {

using Bytes = std::vector<uint8_t>;

// What the session tells of its ticks and its link.
struct TickEvents : SessionObserver {
    int halfSeconds = 0, tickEnds = 0;
    std::vector<std::string> linkLosses;
    void halfSecondPassed() override { ++halfSeconds; }
    void tickEnded() override { ++tickEnds; }
    void linkLost(std::string_view reason) override { linkLosses.emplace_back(reason); }
};

// The window on a fresh session, the ticks of its timer driven here.
struct TickRig {
    TickEvents events;
    TestRig rig{&events};
    // A report that changes nothing once given: a meter on and ready in DC x1.
    Bytes alive = statusFrame(onFlags(MODE_DC_X1, STATUS_AUTO_OFF_DISABLED));

    // One tick with a valid frame waiting, so that the link stays alive.
    void aliveTick() {
        rig.com.feed(alive);
        rig.ui.tick();
    }
    // Ticks without bytes until the link fails; the number of ticks, or -1.
    int ticksUntilLinkFails(int limit) {
        for (int n = 1; n <= limit; ++n) {
            rig.ui.tick();
            if (!rig.ui.popups().empty()) return n;
        }
        return -1;
    }
    int count(const std::string& op) const {
        int n = 0;
        for (const auto& e : rig.log.entries) n += e == op;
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

// Three ticks in five read the port; the fifth tells the half second, and
// the window blinks on it.
TEST(Tick, RunsTheFiveTickCycle) {
    TickRig t;
    t.alive = statusFrame(onFlags(MODE_DC_X1, STATUS_LOADING));  // loading: the blink shows in DISPLAY_READING
    t.rig.parse(t.alive);
    std::vector<int> reads, announced, halves, blinks;
    for (int tick = 0; tick < 10; ++tick) {
        const std::string before = t.rig.ui.text(DISPLAY_READING);
        const int halvesBefore = t.events.halfSeconds;
        announced.push_back(t.rig.session.nextTickReads());
        t.rig.log.entries.clear();
        t.aliveTick();
        reads.push_back(t.count("bytesWaiting"));
        halves.push_back(t.events.halfSeconds - halvesBefore);
        blinks.push_back(t.rig.ui.text(DISPLAY_READING) != before);
    }
    const std::vector<int> readTicks = {1, 0, 1, 0, 1, 1, 0, 1, 0, 1};
    const std::vector<int> fifthTicks = {0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_EQ(reads, readTicks);
    EXPECT_EQ(announced, readTicks);
    EXPECT_EQ(halves, fifthTicks);
    EXPECT_EQ(blinks, fifthTicks);
    EXPECT_EQ(t.events.tickEnds, 10);
}

// After a stall the backlog the kernel kept is read whole, a batch at a
// time; only more than any stall leaves, a stream of noise, is flushed.
TEST(Tick, ReadsTheBacklogBatchByBatchAndFlushesOnlyBeyondItsBound) {
    const size_t bound = static_cast<size_t>(kQueuedReadings / kReadingsPerBatch) * kBatchMax;
    struct Row {
        size_t waiting;
        size_t read;
        int flushed;
    };
    const Row rows[] = {{20, 20, 0}, {255, 255, 0}, {256, 256, 0}, {3000, 3000, 0}, {bound, bound, 0},
                        {bound + 700, bound, 700}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.waiting);
        TickRig t;
        t.rig.com.feed(statusThenReadings(r.waiting));
        t.rig.ui.tick();
        EXPECT_EQ(static_cast<size_t>(t.rig.com.bytesRead), r.read);
        // Every whole reading frame read is queued, none lost to the queue's bound.
        EXPECT_EQ(t.rig.session.readings().readingsTaken, static_cast<uint32_t>((r.read - 5) / kMeterFrameLength));
        EXPECT_EQ(t.rig.com.flushedIn, r.flushed);
        EXPECT_EQ(t.rig.session.link().silentReadTicks, 1);
        EXPECT_TRUE(t.rig.ui.popups().empty());
    }
}

TEST(Tick, SilenceFailsTheLinkOnTheFifthEmptyReadTick) {
    // By the phase of the last read tick that brought bytes: ticks until the failure.
    const std::pair<int, int> rows[] = {{0, 9}, {2, 8}, {4, 8}};
    for (const auto& [phase, ticks] : rows) {
        SCOPED_TRACE(phase);
        TickRig t;
        for (int tick = 0; tick <= phase; ++tick) t.aliveTick();
        EXPECT_EQ(t.ticksUntilLinkFails(20), ticks);
        EXPECT_EQ(t.events.linkLosses, (std::vector<std::string>{"the meter fell silent"}));
    }
}

TEST(Tick, LinkThatNeverSpokeFailsOnTheTenthTick) {
    TickRig t;
    EXPECT_EQ(t.ticksUntilLinkFails(20), 10);
    EXPECT_EQ(t.events.linkLosses, (std::vector<std::string>{"the meter fell silent"}));
    EXPECT_EQ(t.rig.session.linkLoss(), "the meter fell silent");
    ASSERT_EQ(t.rig.ui.popups().size(), 1u);
    const auto& popup = t.rig.ui.popups()[0];
    EXPECT_EQ(popup.title, "Connect error");
    EXPECT_EQ(popup.message, "Check USB cable connection!\nThe link to the meter was lost: the meter fell silent.");
    // The window stays, greyed, and goes on ticking.
    EXPECT_FALSE(popup.modal);
    EXPECT_TRUE(t.rig.ui.timerEnabled());
    EXPECT_FALSE(t.rig.ui.quitRequested());
    EXPECT_FALSE(t.rig.com.isOpen);
    EXPECT_EQ(t.rig.ui.windowTitle(), kDisconnectedWindowTitle);
    for (int control : {SW_POWER, SW_HOLD, SW_MODE, SW_ZERO, DISPLAY_READING})
        EXPECT_TRUE(t.rig.ui.dimmed(control)) << control;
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
        TickRig t;
        t.alive = statusFrame(0);  // a meter that is off
        for (int tick = 0; tick < 5; ++tick) t.aliveTick();
        ASSERT_EQ(t.rig.session.link().silentReadTicks, 1);
        t.rig.ui.tick();
        t.rig.ui.tick();  // two empty ticks, one of them a read tick
        ASSERT_EQ(t.rig.session.link().silentReadTicks, 2);
        ASSERT_TRUE(t.rig.session.nextTickReads());
        const int readBefore = t.rig.com.bytesRead;

        t.rig.com.feed(statusFrame(onFlags()));
        r.fail(t.rig.com);
        t.rig.ui.tick();

        EXPECT_EQ(t.rig.ui.popups().size(), 1u);
        EXPECT_EQ(t.events.linkLosses, (std::vector<std::string>{"the port failed: fake failure"}));
        EXPECT_EQ(t.rig.com.bytesRead - readBefore, r.bytesRead);
        EXPECT_FALSE(t.rig.session.meter().poweredOn);
        EXPECT_EQ(t.rig.com.flushedIn, 0);
        EXPECT_EQ(t.rig.session.link().silentReadTicks, 2);
    }
}

// A timer event already queued may still come after the loss: the session
// reads nothing more and tells only the tick's end, at which a publisher
// keeps its broker's connection while the meter is away.
TEST(Tick, ATickAfterTheLinkIsLostDoesNothing) {
    TickRig t;
    t.rig.com.failOn("bytesWaiting");
    t.rig.ui.tick();
    ASSERT_EQ(t.events.linkLosses.size(), 1u);
    const int tickEnds = t.events.tickEnds;
    t.rig.log.entries.clear();
    t.rig.com.feed(statusFrame(onFlags()));

    for (int tick = 0; tick < 10; ++tick) t.rig.session.tick();

    EXPECT_EQ(t.count("bytesWaiting"), 0);
    EXPECT_EQ(t.events.halfSeconds, 0);
    EXPECT_EQ(t.events.tickEnds, tickEnds + 10);
    EXPECT_EQ(t.events.linkLosses.size(), 1u);
    EXPECT_FALSE(t.rig.session.meter().poweredOn);
}

TEST(Tick, SendGuardEndsWithTheSecondReadTick) {
    for (int phase = 0; phase < 5; ++phase) {
        SCOPED_TRACE(phase);
        TickRig t;
        t.rig.parse(t.alive);
        for (int tick = 0; tick < phase; ++tick) t.aliveTick();
        ASSERT_TRUE(t.rig.session.pressKey(MeterKey::Hold));
        ASSERT_FALSE(t.rig.session.keysMayBeSent());
        EXPECT_FALSE(t.rig.session.pressKey(MeterKey::Zero)) << "held back";
        int readTicks = 0;
        while (!t.rig.session.keysMayBeSent() && readTicks < 3) {
            readTicks += t.rig.session.nextTickReads();
            t.aliveTick();
        }
        EXPECT_EQ(readTicks, 2);
        EXPECT_EQ(t.rig.com.writes.size(), 1u);
    }
}

// The loading display, the alarm of crossed limits, the armed trigger and
// the title of a running record each blink from when they begin.
TEST(Tick, EachBlinkKeepsItsOwnPhase) {
    TickRig t;
    t.alive = statusFrame(onFlags(MODE_DC_X1, STATUS_LOADING | STATUS_AUTO_OFF_DISABLED));
    t.rig.parse(t.alive);
    t.rig.session.enterMinimum(10.0f);
    t.rig.session.enterMaximum(5.0f);
    ASSERT_TRUE(t.rig.session.judgment().crossed);
    struct Look {
        const char* reading;
        bool triggerLit;
        int title;
        const char* alarm;
    };
    const Look looks[] = {{"     ", false, kWhite, img::kLimitsCrossed},
                          {"-----", true, kRed, img::kLimitsInOrder},
                          {"     ", false, kWhite, img::kLimitsCrossed},
                          {"-----", true, kRed, img::kLimitsInOrder}};
    for (int half = 0; half < 4; ++half) {
        SCOPED_TRACE(half);
        for (int i = 0; i < 5; ++i) t.aliveTick();
        const Look& look = looks[half];
        EXPECT_EQ(t.rig.ui.text(DISPLAY_READING), look.reading);
        EXPECT_EQ(t.rig.ui.image(SW_TRIGGER) == img::kTriggerLit, look.triggerLit);
        if (half > 0 && !look.triggerLit) {
            EXPECT_EQ(t.rig.ui.image(SW_TRIGGER), img::kTrigger);
        }
        EXPECT_EQ(t.rig.ui.color(TITLE_RECORD), look.title);
        EXPECT_EQ(t.rig.ui.image(PICTURE_LIMITS_ALARM), look.alarm);
        // Half a second late: a trigger-only run, which arms the trigger.
        if (half == 0) {
            ASSERT_EQ(t.rig.session.startRun(RunSettings{1.0f, true}), RunStart::Started);
        }
    }
}

TEST(Tick, LinkFailureDuringARecordingWritesTheFileBeforeThePopup) {
    TestRig rig;
    rig.receive(statusFrame(onFlags()));
    startRecording(rig, {100, 200});
    rig.files.log = &rig.log;
    rig.log.entries.clear();
    rig.com.failOn("bytesWaiting");
    for (int i = 0; i < 2 && rig.ui.popups().empty(); ++i) rig.ui.tick();
    ASSERT_EQ(rig.ui.popups().size(), 1u);

    const int write = rig.log.indexOf("write " + kFirstDataFile);
    const int notice = rig.log.indexOf("notice Connect error");
    ASSERT_GE(write, 0);
    EXPECT_LT(write, notice);
    EXPECT_TRUE(rig.ui.timerEnabled());
    EXPECT_EQ(rig.session.runState(), RunState::AwaitingMeter);
    EXPECT_NE(rig.files.files[kFirstDataFile].find("Data Counts:,"), std::string::npos);
}

TEST(Tick, SampleOfAReadTickSeesTheBatchJustParsed) {
    TestRig rig;
    rig.receive(statusFrame(onFlags()));
    startRecording(rig, {});
    rig.receive(readingFrame(1234) + readingFrame(1234));
    ASSERT_GT(rig.session.run().sampleCount, 0);
    EXPECT_EQ(rig.session.run().samples[rig.session.run().sampleCount - 1], 1234);
}

}  // namespace
}  // namespace vx::test
