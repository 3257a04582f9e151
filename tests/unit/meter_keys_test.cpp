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

struct KeyRig : TestRig {
    KeyRig() { receive(statusFrame(onFlags()) + readingFrame(1234)); }
};

TEST(MeterKeys, EachKeySendsItsFrameBehindTheSendGuard) {
    const std::pair<int, Bytes> keys[] = {{SW_POWER, {0x02, 0xC1, 0x3C}},
                                          {SW_HOLD, {0x02, 0xC2, 0x3B}},
                                          {SW_ZERO, {0x02, 0xC3, 0x3A}},
                                          {SW_MODE, {0x02, 0xC4, 0x39}}};
    for (const auto& [key, frame] : keys) {
        SCOPED_TRACE(key);
        KeyRig rig;
        ASSERT_TRUE(rig.ui.commit(key));
        EXPECT_EQ(rig.com.written(), frame);
        EXPECT_EQ(rig.session.link.sendGuardTicks, 2);

        rig.ui.commit(key);
        EXPECT_EQ(rig.com.writes.size(), 1u);  // refused while the guard runs

        rig.receive(Bytes{0x00});
        rig.receive(Bytes{0x00});
        ASSERT_EQ(rig.session.link.sendGuardTicks, 0);
        rig.ui.commit(key);
        EXPECT_EQ(rig.com.writes.size(), 2u);
    }
}

TEST(MeterKeys, KeysActOnCommitOnly) {
    for (int key : {SW_POWER, SW_HOLD, SW_MODE, SW_ZERO}) {
        KeyRig rig;
        EXPECT_EQ(rig.session.controlEvent(key, EVENT_TIMER_TICK, 0, 0), 0);
        EXPECT_TRUE(rig.com.writes.empty());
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
    EXPECT_EQ(rig.session.readings.displayUpdatesToSkip, 3);
    for (int i = 0; i < 3; ++i) rig.receive(readingFrame(500));
    EXPECT_EQ(rig.ui.text(DISPLAY_READING), " ");
    rig.receive(readingFrame(500));
    EXPECT_EQ(rig.ui.text(DISPLAY_READING), "50.0");
}

TEST(MeterKeys, ModeIsRefusedInHold) {
    KeyRig rig;
    rig.receive(statusFrame(onFlags(MODE_DC_X1, STATUS_HOLD)));
    ASSERT_EQ(rig.session.meter.hold, 1);
    rig.ui.commit(SW_MODE);
    EXPECT_TRUE(rig.com.writes.empty());
    EXPECT_EQ(rig.ui.text(DISPLAY_READING), "123.4");
    EXPECT_EQ(rig.session.readings.displayUpdatesToSkip, 0);
}

// Keeps what the trigger display showed when a frame went out.
class SnapshotSerial : public FakeSerial {
public:
    explicit SnapshotSerial(FakeUi& ui) : ui_(ui) {}
    int write(const uint8_t* bytes, int count) override {
        shownAtWrite = ui_.text(DISPLAY_CAPTURE);
        for (int c : {INDICATOR_CAPTURE_N, INDICATOR_CAPTURE_S, INDICATOR_OK, INDICATOR_NG}) coloursAtWrite.push_back(ui_.color(c));
        return FakeSerial::write(bytes, count);
    }
    std::string shownAtWrite;
    std::vector<int> coloursAtWrite;

private:
    FakeUi& ui_;
};

TEST(MeterKeys, ZeroClearsTheTriggerDisplayBeforeItsFrameGoesOut) {
    KeyRig rig;
    rig.ui.setValue(DISPLAY_CAPTURE, std::string_view("123.4"));
    for (int c : {INDICATOR_CAPTURE_N, INDICATOR_OK}) rig.ui.setAttribute(c, ATTR_TEXT_COLOR, kBlue);
    for (int c : {INDICATOR_CAPTURE_S, INDICATOR_NG}) rig.ui.setAttribute(c, ATTR_TEXT_COLOR, kRed);
    SnapshotSerial port(rig.ui);
    press_zero(rig.session.link, port, rig.ui);
    EXPECT_EQ(port.written(), (Bytes{0x02, 0xC3, 0x3A}));
    EXPECT_EQ(port.shownAtWrite, "-----");
    EXPECT_EQ(port.coloursAtWrite, std::vector<int>(4, kGrey));
}

TEST(MeterKeys, PowerWorksWhileEverythingElseIsDimmed) {
    TestRig rig;
    rig.receive(statusFrame(0x00));
    EXPECT_FALSE(rig.ui.commit(SW_HOLD));
    EXPECT_TRUE(rig.ui.commit(SW_POWER));
    EXPECT_EQ(rig.com.written(), (Bytes{0x02, 0xC1, 0x3C}));
}

}  // namespace
}  // namespace vx::test
