#pragma once
#include <string>
#include <vector>

#include "tests/support/fake_ui.h"
#include "window/control_ids.h"

namespace vx::test {

// Keeps every sample count the window was shown, to see the order of the shows.
class CountHistoryUi : public FakeUi {
public:
    using FakeUi::setValue;
    std::vector<std::string> counts;
    void setValue(int control, std::string_view text) override {
        if (control == DISPLAY_DATA_COUNT) counts.emplace_back(text);
        FakeUi::setValue(control, text);
    }
};

}  // namespace vx::test
