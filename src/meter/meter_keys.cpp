#include "meter/meter_keys.h"

#include "link/frame.h"
#include "meter/display_texts.h"
#include "meter/reading_frame.h"
#include "window/colours.h"
#include "window/control_ids.h"

namespace vx {
namespace {

// MODE blanks the reading for the batches that may still carry the old mode.
constexpr uint8_t kReadingsSkippedAfterMode = 3;

// A key goes out only once the meter has had time to act on the last command.
bool key_may_send(const Context& ctx, int event) { return event == EVENT_COMMIT && ctx.st.tx_safe_cnt == 0; }

}  // namespace

int Power_OnOff(Context& ctx, int, int, int event, void*, int, int) {
    if (key_may_send(ctx, event)) Trans_cmd(ctx, CMD_POWER);
    return 0;
}

int peakHold_fun(Context& ctx, int, int, int event, void*, int, int) {
    if (key_may_send(ctx, event)) Trans_cmd(ctx, CMD_HOLD);
    return 0;
}

int modeSelect_fun(Context& ctx, int, int, int event, void*, int, int) {
    if (!key_may_send(ctx, event) || ctx.st.peakHold) return 0;
    ctx.ui.SetCtrlVal(TEXTMSG_CUR, kClearedText);
    grey_polarity(ctx);
    Trans_cmd(ctx, CMD_MODE);
    ctx.st.pass_cnt = kReadingsSkippedAfterMode;
    return 0;
}

int zero_fun(Context& ctx, int, int, int event, void*, int, int) {
    if (!key_may_send(ctx, event)) return 0;
    ctx.ui.SetCtrlAttribute(TEXTMSG_tN, ATTR_TEXT_COLOR, kGrey);
    ctx.ui.SetCtrlAttribute(TEXTMSG_tS, ATTR_TEXT_COLOR, kGrey);
    ctx.ui.SetCtrlVal(TEXTMSG_TRIG, kNoValueText);
    ctx.ui.SetCtrlAttribute(TEXTMSG_TRIG_OK, ATTR_TEXT_COLOR, kGrey);
    ctx.ui.SetCtrlAttribute(TEXTMSG_TRIG_NG, ATTR_TEXT_COLOR, kGrey);
    Trans_cmd(ctx, CMD_ZERO);
    return 0;
}

}  // namespace vx
