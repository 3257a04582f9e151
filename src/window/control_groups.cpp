#include "window/control_groups.h"

#include "window/colours.h"

namespace vx {

void funSW_ActDeact(Context& ctx, uint8_t dim) {
    for (int control : fun_sw) ctx.ui.SetCtrlAttribute(control, ATTR_DIMMED, int{dim});
}

void disp_textMSG_deAct(Context& ctx) {
    for (int control : disp_MSG) ctx.ui.SetCtrlAttribute(control, ATTR_TEXT_COLOR, kGrey);
}

}  // namespace vx
