#pragma once
#include "app/context.h"

namespace vx {

// Hands the window's events to the callbacks of the window table and to panelCB.
class WindowEvents : public UiEvents {
public:
    explicit WindowEvents(Context& ctx) : ctx_(ctx) {}
    int controlEvent(int control, int event, int eventData1, int eventData2) override;
    int panelEvent(int event, int eventData1, int eventData2) override;

private:
    Context& ctx_;
};

}  // namespace vx
