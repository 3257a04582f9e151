/*
 * Checks the tables that describe the window's controls against one another. The id lists for
 * indicators, operable controls and tab order are resolved in the control table through
 * find_control, whose result is dereferenced at once, so each listed id needs its entry there. A
 * control added to kFunctionControls also has to join the tab order and carry a tooltip.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "window/control_groups.h"
#include "window/window_table.h"

namespace vx {
namespace {

TEST(WindowTable, EveryControlHasAnIdOfItsOwnAndTheGroupsHoldTheirKind) {
    std::set<int> ids;
    for (const auto& d : window_table()) EXPECT_TRUE(ids.insert(d.id).second) << d.constant;
    for (int id : kIndicatorTexts) EXPECT_EQ(find_control(id)->kind, Kind::Indicator) << id;
    for (int id : kFunctionControls) EXPECT_TRUE(find_control(id)->deliversEvents || id == CHECK_JUDGMENT) << id;
}

TEST(WindowTable, TabVisitsEveryOperableControlOnce) {
    // Multisets ignore the order but keep duplicates, so an id that Tab reaches twice fails here,
    // where a plain set would hide it.
    std::multiset<int> visited(tab_order().begin(), tab_order().end());
    std::multiset<int> operable(kFunctionControls.begin(), kFunctionControls.end());
    operable.insert(SW_POWER);
    EXPECT_EQ(visited, operable);
}

TEST(WindowTable, EveryOperableControlAndIndicatorSaysWhatItIs) {
    std::vector<int> explained(kFunctionControls.begin(), kFunctionControls.end());
    explained.insert(explained.end(), kIndicatorTexts.begin(), kIndicatorTexts.end());
    explained.insert(explained.end(), {SW_POWER, DISPLAY_READING, DISPLAY_CAPTURE, DISPLAY_FILE_NAME,
                                       DISPLAY_DATA_COUNT, SYMBOL_AC_DC, PICTURE_LIMITS_ALARM});
    for (int id : explained) EXPECT_STRNE(find_control(id)->toolTip, "") << find_control(id)->constant;

    const std::string trigger = find_control(SW_TRIGGER)->toolTip;
    EXPECT_NE(trigger.find("F9"), std::string::npos) << trigger;
    EXPECT_NE(trigger.find("right click"), std::string::npos) << trigger;
    // The short names are spelt out by the tooltip of what they name.
    for (int id : {CHECK_JUDGMENT, OPTION_POLARITY, CHECK_TRIG_ONLY, LABEL_DATA_COUNT, NUM_RECORD_CYCLE}) {
        const ControlDef& d = *find_control(id);
        // rfind from position 0 can match only at the start, so 0 means that the tooltip opens
        // with the control's text and a colon.
        EXPECT_EQ(std::string(d.toolTip).rfind(std::string(d.text) + ": ", 0), 0u) << d.toolTip;
        // Past the text and the two characters of ": ", at least 19 characters of explanation must
        // remain.
        EXPECT_GT(std::string(d.toolTip).size(), std::string(d.text).size() + 20) << d.toolTip;
    }
}

}  // namespace
}  // namespace vx
