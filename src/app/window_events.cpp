/*
 * Routes the window's events: a control's goes to the callback in its row of the window table, the
 * panel's to panelCB. A control without a row or callback is ignored with 0.
 */
#include "app/window_events.h"

#include "app/startup.h"
#include "window/window_table.h"

namespace vx {

int WindowEvents::controlEvent(int control, int event, int eventData1, int eventData2) {
    const ControlDef* def = find_control(control);
    if (!def || !def->callback) return 0;
    return def->callback(ctx_, ctx_.st.mWin, control, event, nullptr, eventData1, eventData2);
}

int WindowEvents::panelEvent(int event, int eventData1, int eventData2) {
    return panelCB(ctx_, ctx_.st.mWin, event, nullptr, eventData1, eventData2);
}

}  // namespace vx
