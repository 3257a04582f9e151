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
        EXPECT_EQ(rig.st.tx_safe_cnt, 2);

        rig.ui.commit(key);
        EXPECT_EQ(rig.com.writes.size(), 1u);  // refused while the guard runs

        rig.receive(Bytes{0x00});
        rig.receive(Bytes{0x00});
        ASSERT_EQ(rig.st.tx_safe_cnt, 0);
        rig.ui.commit(key);
        EXPECT_EQ(rig.com.writes.size(), 2u);
    }
}

TEST(MeterKeys, KeysActOnCommitOnly) {
    const CtrlCallback handlers[] = {&Power_OnOff, &peakHold_fun, &modeSelect_fun, &zero_fun};
    for (auto handler : handlers) {
        KeyRig rig;
        EXPECT_EQ(handler(rig.ctx, rig.st.mWin, SW_POWER, EVENT_TIMER_TICK, nullptr, 0, 0), 0);
        EXPECT_TRUE(rig.com.writes.empty());
        EXPECT_EQ(rig.ui.text(TEXTMSG_CUR), "123.4");
    }
}

TEST(MeterKeys, ModeBlanksTheReadingUntilTheFourthBatch) {
    KeyRig rig;
    ASSERT_EQ(rig.ui.color(TEXTMSG_cN), kBlue);
    rig.ui.commit(SW_MODE);
    EXPECT_EQ(rig.ui.text(TEXTMSG_CUR), " ");
    EXPECT_EQ(rig.ui.color(TEXTMSG_cN), kGrey);
    EXPECT_EQ(rig.ui.color(TEXTMSG_cS), kGrey);
    EXPECT_EQ(rig.st.pass_cnt, 3);
    for (int i = 0; i < 3; ++i) rig.receive(readingFrame(500));
    EXPECT_EQ(rig.ui.text(TEXTMSG_CUR), " ");
    rig.receive(readingFrame(500));
    EXPECT_EQ(rig.ui.text(TEXTMSG_CUR), "50.0");
}

TEST(MeterKeys, ModeIsRefusedInHold) {
    KeyRig rig;
    rig.receive(statusFrame(onFlags(MODE_DC_X1, STAT_HOLD)));
    ASSERT_EQ(rig.st.peakHold, 1);
    rig.ui.commit(SW_MODE);
    EXPECT_TRUE(rig.com.writes.empty());
    EXPECT_EQ(rig.ui.text(TEXTMSG_CUR), "123.4");
    EXPECT_EQ(rig.st.pass_cnt, 0);
}

// Keeps what the trigger display showed when a frame went out.
class SnapshotSerial : public FakeSerial {
public:
    explicit SnapshotSerial(FakeUi& ui) : ui_(ui) {}
    int ComWrt(int port, const uint8_t* bytes, int count) override {
        shownAtWrite = ui_.text(TEXTMSG_TRIG);
        for (int c : {TEXTMSG_tN, TEXTMSG_tS, TEXTMSG_TRIG_OK, TEXTMSG_TRIG_NG}) coloursAtWrite.push_back(ui_.color(c));
        return FakeSerial::ComWrt(port, bytes, count);
    }
    std::string shownAtWrite;
    std::vector<int> coloursAtWrite;

private:
    FakeUi& ui_;
};

TEST(MeterKeys, ZeroClearsTheTriggerDisplayBeforeItsFrameGoesOut) {
    KeyRig rig;
    rig.ui.SetCtrlVal(TEXTMSG_TRIG, std::string_view("123.4"));
    for (int c : {TEXTMSG_tN, TEXTMSG_TRIG_OK}) rig.ui.SetCtrlAttribute(c, ATTR_TEXT_COLOR, kBlue);
    for (int c : {TEXTMSG_tS, TEXTMSG_TRIG_NG}) rig.ui.SetCtrlAttribute(c, ATTR_TEXT_COLOR, kRed);
    SnapshotSerial port(rig.ui);
    Context ctx{rig.st, rig.ui, port, rig.clock, rig.files, rig.launcher};
    zero_fun(ctx, rig.st.mWin, SW_ZERO, EVENT_COMMIT, nullptr, 0, 0);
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
