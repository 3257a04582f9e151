/*
 * Checks what each of the four meter keys writes to the port and what it does to the window. One
 * test calls press_key directly on a hand-made link, port and meter state; the others go through
 * the rig's window, where a committed control leads to the write. Both levels share one rule: a
 * sent key starts a guard that holds back the next key until it has run down. A refused key must
 * leave the port, the reading and the capture as they were.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/frame.h"
#include "meter/meter_keys.h"
#include "tests/support/fakes.h"
#include "tests/unit/meter_rig.h"
#include "window/colours.h"

namespace vx::test {
namespace {

using Bytes = std::vector<uint8_t>;

// Starts with the meter on and the reading 1234 shown as "123.4", so a test can tell a blanked
// display from an untouched one.
struct KeyRig : TestRig {
    KeyRig() { receive(statusFrame(onFlags()) + readingFrame(1234)); }
};

// Each case gets a fresh link, port and meter, so no guard or skip count carries over from the
// case before.
TEST(PressKey, SendsTheKeyOnlyOnceTheGuardIsOverAndModeNotInHold) {
    struct Case {
        const char* name;
        MeterKey key;
        uint8_t guardTicks;
        bool hold;
        Bytes frame;  // empty: refused
        uint8_t updatesToSkip;
    };
    // The three bytes of each frame add up to 0xFF: for POWER, 0x02 + 0xC1 + 0x3C.
    const Case cases[] = {
        {"POWER", MeterKey::Power, 0, false, {0x02, 0xC1, 0x3C}, 0},
        {"HOLD", MeterKey::Hold, 0, false, {0x02, 0xC2, 0x3B}, 0},
        {"ZERO", MeterKey::Zero, 0, false, {0x02, 0xC3, 0x3A}, 0},
        {"MODE", MeterKey::Mode, 0, false, {0x02, 0xC4, 0x39}, kUpdatesSkippedAfterMode},
        {"HOLD in hold", MeterKey::Hold, 0, true, {0x02, 0xC2, 0x3B}, 0},
        {"MODE in hold", MeterKey::Mode, 0, true, {}, 0},
        {"POWER behind the guard", MeterKey::Power, 1, false, {}, 0},
        {"MODE behind the guard", MeterKey::Mode, 2, false, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LinkState link;
        link.sendGuardTicks = c.guardTicks;
        FakeSerial port;
        MeterStatus meter;
        meter.hold = c.hold;
        Readings readings;
        EXPECT_EQ(press_key(c.key, link, port, meter, readings), !c.frame.empty());
        EXPECT_EQ(port.written(), c.frame);
        // A sent key sets the guard to 2. A refused one must not restart it, so the case with 1
        // tick left stays at 1.
        EXPECT_EQ(link.sendGuardTicks, c.frame.empty() ? c.guardTicks : 2);
        EXPECT_EQ(readings.displayUpdatesToSkip, c.updatesToSkip);
    }
}

TEST(MeterKeys, EachButtonSendsItsFrameBehindTheSendGuard) {
    const std::pair<int, Bytes> keys[] = {{SW_POWER, {0x02, 0xC1, 0x3C}},
                                          {SW_HOLD, {0x02, 0xC2, 0x3B}},
                                          {SW_ZERO, {0x02, 0xC3, 0x3A}},
                                          {SW_MODE, {0x02, 0xC4, 0x39}}};
    for (const auto& [key, frame] : keys) {
        SCOPED_TRACE(key);
        KeyRig rig;
        ASSERT_TRUE(rig.ui.commit(key));
        EXPECT_EQ(rig.com.written(), frame);
        EXPECT_FALSE(rig.session.keysMayBeSent());

        rig.ui.commit(key);
        EXPECT_EQ(rig.com.writes.size(), 1u);  // refused while the guard runs

        // A lone zero byte completes no frame, yet two such receives use up the guard of 2: it
        // does not wait for a valid reply.
        rig.receive(Bytes{0x00});
        rig.receive(Bytes{0x00});
        ASSERT_TRUE(rig.session.keysMayBeSent());
        rig.ui.commit(key);
        EXPECT_EQ(rig.com.writes.size(), 2u);
    }
}

TEST(MeterKeys, KeysActOnCommitOnly) {
    for (int key : {SW_POWER, SW_HOLD, SW_MODE, SW_ZERO}) {
        SCOPED_TRACE(key);
        KeyRig rig;
        for (int event : {EVENT_TIMER_TICK, EVENT_RIGHT_CLICK, EVENT_KEYPRESS})
            EXPECT_EQ(rig.presenter.controlEvent(key, event, 0, 0), 0);
        EXPECT_TRUE(rig.com.writes.empty());
        // Still shown for MODE too, which would have blanked it had one of these events counted as
        // a press.
        EXPECT_EQ(rig.ui.text(DISPLAY_READING), "123.4");
    }
}

TEST(MeterKeys, ModeBlanksTheReadingUntilTheFourthBatch) {
    KeyRig rig;
    ASSERT_EQ(rig.ui.color(INDICATOR_READING_N), kBlue);
    rig.ui.commit(SW_MODE);
    EXPECT_EQ(rig.ui.text(DISPLAY_READING), " ");
    EXPECT_EQ(rig.ui.color(INDICATOR_READING_N), kGrey);
    EXPECT_EQ(rig.ui.color(INDICATOR_READING_S), kGrey);
    // The first three batches are swallowed and the fourth shows 500 as "50.0".
    for (int i = 0; i < 3; ++i) rig.receive(readingFrame(500));
    EXPECT_EQ(rig.ui.text(DISPLAY_READING), " ");
    rig.receive(readingFrame(500));
    EXPECT_EQ(rig.ui.text(DISPLAY_READING), "50.0");
}

TEST(MeterKeys, ModeIsRefusedInHold) {
    KeyRig rig;
    rig.receive(statusFrame(onFlags(MODE_DC_X1, STATUS_HOLD)));
    ASSERT_TRUE(rig.session.meter().hold);
    rig.ui.commit(SW_MODE);
    EXPECT_TRUE(rig.com.writes.empty());
    // The refusal must come before the blanking, or the display would go blank with no mode change
    // under way.
    EXPECT_EQ(rig.ui.text(DISPLAY_READING), "123.4");
    EXPECT_EQ(rig.session.readings().displayUpdatesToSkip, 0);
}

// ZERO clears the last capture and its verdict, only when its frame goes out.
TEST(MeterKeys, ZeroClearsTheCaptureAndItsVerdict) {
    KeyRig rig;
    rig.ui.toggleBox(CHECK_JUDGMENT);
    // The capture of 123.4 lies below this maximum of 200.0, so the verdict is OK and there is a
    // lit indicator for ZERO to clear.
    rig.ui.enterValue(NUM_MAX, 200.0);
    rig.ui.commit(SW_TRIGGER);
    rig.ui.rightClick();
    ASSERT_EQ(rig.ui.text(DISPLAY_CAPTURE), "123.4");
    ASSERT_EQ(rig.ui.color(INDICATOR_CAPTURE_N), kBlue);
    ASSERT_EQ(rig.ui.color(INDICATOR_OK), kBlue);
    // HOLD is sent only to start the guard, so that the ZERO right after it is refused.
    ASSERT_TRUE(rig.ui.commit(SW_HOLD));

    rig.ui.commit(SW_ZERO);
    EXPECT_EQ(rig.com.writes.size(), 1u) << "refused behind the guard of HOLD";
    EXPECT_EQ(rig.ui.text(DISPLAY_CAPTURE), "123.4");
    EXPECT_EQ(rig.ui.color(INDICATOR_OK), kBlue);

    rig.receive(Bytes{0x00});
    rig.receive(Bytes{0x00});
    ASSERT_TRUE(rig.ui.commit(SW_ZERO));
    EXPECT_EQ(rig.com.writes.back(), (Bytes{0x02, 0xC3, 0x3A}));
    EXPECT_EQ(rig.ui.text(DISPLAY_CAPTURE), "-----");
    for (int c : {INDICATOR_CAPTURE_N, INDICATOR_CAPTURE_S, INDICATOR_OK, INDICATOR_NG})
        EXPECT_EQ(rig.ui.color(c), kGrey) << c;
}

TEST(MeterKeys, PowerWorksWhileEverythingElseIsDimmed) {
    TestRig rig;
    // A status without the power bit dims HOLD, so its commit returns false, while POWER must stay
    // usable to switch the meter on.
    rig.receive(statusFrame(0x00));
    EXPECT_FALSE(rig.ui.commit(SW_HOLD));
    EXPECT_TRUE(rig.ui.commit(SW_POWER));
    EXPECT_EQ(rig.com.written(), (Bytes{0x02, 0xC1, 0x3C}));
}

}  // namespace
}  // namespace vx::test
