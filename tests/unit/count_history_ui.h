#pragma once
#include <string>
#include <vector>

#include "tests/support/fake_ui.h"
#include "window/control_ids.h"

namespace vx::test {

// Keeps every sample count the window was shown, to see the order of the shows.
class CountHistoryUi : public FakeUi {
public:
    using FakeUi::SetCtrlVal;
    std::vector<std::string> counts;
    void SetCtrlVal(int control, std::string_view text) override {
        if (control == TEXTMSG_DATACOUNT) counts.emplace_back(text);
        FakeUi::SetCtrlVal(control, text);
    }
};

}  // namespace vx::test
