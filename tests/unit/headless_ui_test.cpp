// The window without a display that the presenter's tests drive: it must keep
// the widgets' rules, or those tests prove nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/headless_ui.h"
#include "window/control_ids.h"

namespace vx {
namespace {

// Keeps control ids and window event codes in two lists, each in order of arrival, and drops the
// other arguments. A gesture the window refuses shows up as a missing entry.
struct EventLog : UiEvents {
    std::vector<int> controls;
    std::vector<int> windowEvents;
    int controlEvent(int control, int, int, int) override {
        controls.push_back(control);
        return 0;
    }
    int windowEvent(int event, int, int) override {
        windowEvents.push_back(event);
        return 0;
    }
};

TEST(HeadlessUi, GesturesReachTheSessionOnlyFromControlsThatTakeThem) {
    HeadlessUi ui;
    EventLog events;
    ui.setEventHandler(&events);
    ui.loadWindow();
    EXPECT_FALSE(ui.commit(SW_RECORD));  // dimmed at load
    ui.setAttribute(SW_RECORD, ATTR_DIMMED, 0);
    EXPECT_TRUE(ui.commit(SW_RECORD));
    // An indicator refuses the gesture although it isn't dimmed, so the two conditions are tested
    // apart.
    ui.setAttribute(OPTION_POLARITY, ATTR_CONTROL_MODE, CONTROL_INDICATOR);
    EXPECT_FALSE(ui.toggleBox(OPTION_POLARITY));
    EXPECT_TRUE(ui.toggleBox(CHECK_TRIG_ONLY));
    // The two refused gestures left no entry, and the accepted ones arrived in the order they were
    // made.
    EXPECT_EQ(events.controls, (std::vector<int>{SW_RECORD, CHECK_TRIG_ONLY}));
    int checked = 0;
    ui.getValue(CHECK_TRIG_ONLY, checked);
    EXPECT_EQ(checked, 1);

    ui.tick();  // the timer is off
    ui.setAttribute(TICK_TIMER, ATTR_ENABLED, 1);
    ui.tick();
    ui.keyPress(kTriggerKeyCode);
    ui.close();
    EXPECT_EQ(events.controls.back(), TICK_TIMER);
    // SW_RECORD, CHECK_TRIG_ONLY and one TICK_TIMER make three: the tick with the timer off added
    // nothing, and the key press and the close went to the other list.
    EXPECT_EQ(events.controls.size(), 3u);
    EXPECT_EQ(events.windowEvents, (std::vector<int>{EVENT_KEYPRESS, EVENT_CLOSE}));
}

TEST(HeadlessUi, NumericFieldsKeepTheirRangeAndSinglePrecision) {
    HeadlessUi ui;
    ui.loadWindow();
    EXPECT_EQ(ui.value(NUM_RECORD_CYCLE), 1.0f);
    ui.setValue(NUM_RECORD_CYCLE, 75.0);
    EXPECT_EQ(ui.value(NUM_RECORD_CYCLE), 60.0f);
    ui.setValue(NUM_MAX, 12.34);
    // 12.34 has no exact binary form, so float and double hold different values; equality with the
    // float literal needs the value rounded to single precision.
    EXPECT_EQ(ui.value(NUM_MAX), 12.34f);
    // Lowering the maximum pulls a value already in the field down with it, here 12.34 to 10,
    // without another setValue.
    ui.setAttribute(NUM_MAX, ATTR_MAX_VALUE, 10.0);
    EXPECT_EQ(ui.value(NUM_MAX), 10.0f);
    ui.setAttribute(NUM_MAX, ATTR_PRECISION, 2);
    int digits = 0;
    ui.getAttribute(NUM_MAX, ATTR_PRECISION, digits);
    EXPECT_EQ(digits, 2);

    ui.quitEventLoop(0);
    EXPECT_TRUE(ui.quitRequested());
    ui.loadWindow();  // a window loaded anew is as the table has it
    EXPECT_FALSE(ui.quitRequested());
    EXPECT_EQ(ui.value(NUM_MAX), 0.0f);
    EXPECT_TRUE(ui.dimmed(SW_RECORD));
}

}  // namespace
}  // namespace vx
