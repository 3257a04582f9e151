#include <gtest/gtest.h>

#include <map>
#include <set>

#include "window/control_groups.h"
#include "window/window_table.h"

namespace vx {
namespace {

TEST(WindowTable, HoldsThe69ControlsWithTheirKinds) {
    std::map<Kind, int> counts;
    std::set<int> ids;
    for (const auto& d : window_table()) {
        ++counts[d.kind];
        ids.insert(d.id);
    }
    EXPECT_EQ(window_table().size(), 69u);
    EXPECT_EQ(ids.size(), 69u);
    EXPECT_EQ(*ids.begin(), 2);
    EXPECT_EQ(*ids.rbegin(), 70);
    EXPECT_EQ(counts[Kind::Timer], 1);
    EXPECT_EQ(counts[Kind::PictureButton], 7);
    EXPECT_EQ(counts[Kind::NumericField], 3);
    EXPECT_EQ(counts[Kind::CheckBox], 2);
    EXPECT_EQ(counts[Kind::OptionBox], 2);
    int texts = counts[Kind::Indicator] + counts[Kind::Display] + counts[Kind::Title] +
                counts[Kind::Caption] + counts[Kind::Label] + counts[Kind::Unit];
    EXPECT_EQ(texts, 40);
    EXPECT_EQ(counts[Kind::Indicator], 12);
    EXPECT_EQ(counts[Kind::Picture], 3);
    EXPECT_EQ(counts[Kind::Decoration], 11);
}

TEST(WindowTable, GroupsListTheirControlsInOrder) {
    const std::array<int, 13> functionControls = {9, 8, 7, 6, 37, 5, 56, 58, 59, 62, 61, 68, 64};
    const std::array<int, 12> indicatorTexts = {55, 38, 39, 53, 23, 17, 18, 20, 48, 47, 52, 51};
    EXPECT_EQ(kFunctionControls, functionControls);
    EXPECT_EQ(kIndicatorTexts, indicatorTexts);
    for (int id : kIndicatorTexts) EXPECT_EQ(find_control(id)->kind, Kind::Indicator) << id;
    for (int id : kFunctionControls) EXPECT_NE(!find_control(id)->deliversEvents && id != CHECK_JUDGMENT, true) << id;
}

TEST(WindowTable, TabVisitsEveryOperableControlOnce) {
    std::multiset<int> visited(tab_order().begin(), tab_order().end());
    std::multiset<int> operable(kFunctionControls.begin(), kFunctionControls.end());
    operable.insert(SW_POWER);
    EXPECT_EQ(visited, operable);
}

}  // namespace
}  // namespace vx
