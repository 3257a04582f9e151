#include "meter/reading_frame.h"

#include <cstdlib>

#include "meter/display_texts.h"
#include "meter/measure_mode.h"
#include "meter/reading_text.h"
#include "window/colours.h"
#include "window/control_ids.h"

namespace vx {
namespace {

constexpr int32_t kDcRangeLimit = 32700;   // counts, either range
constexpr int32_t kAcRangeLimit = 15000;   // counts, either range
constexpr int32_t kOverRangeValue = 500000;  // beyond any reading: marks over range
constexpr int32_t kAcX1Scale = 10;         // x1 counts are 0.1 mT, stored as 0.01 mT

}  // namespace

void handle_reading_frame(Context& ctx, uint8_t high, uint8_t low, bool rangeBit) {
    auto& st = ctx.st;
    st.auto_AC_x1 = 0;
    const int32_t v = static_cast<int16_t>(static_cast<uint16_t>(high << 8 | low));
    st.measure_val = v;
    // Judged against the mode the meter was in before this frame told its range.
    const bool ac = is_ac_mode(st.measure_mode);
    const int32_t limit = ac ? kAcRangeLimit : kDcRangeLimit;
    const bool over = v > limit || v < -limit;
    st.mOver_lange = over;

    int32_t stored = v;
    if (over) stored = v > 0 ? kOverRangeValue : -kOverRangeValue;
    if (ac) {
        stored = std::abs(stored);
        if (!rangeBit) {
            st.measure_mode = MODE_AC_X10;
        } else if (!over) {
            st.measure_mode = MODE_AC_X1;
            stored *= kAcX1Scale;
            st.auto_AC_x1 = 1;
        }
        st.measure_val = stored;
    }
    st.stby_buf[st.buf_count++] = stored;
}

void reading_display_step(Context& ctx) {
    auto& st = ctx.st;
    grey_polarity(ctx);
    if (!is_ac_mode(st.measure_mode)) {
        if (st.measure_val > 0) ctx.ui.SetCtrlAttribute(TEXTMSG_cN, ATTR_TEXT_COLOR, kBlue);
        if (st.measure_val < 0) ctx.ui.SetCtrlAttribute(TEXTMSG_cS, ATTR_TEXT_COLOR, kRed);
    }
    if (st.mOver_lange) {
        ctx.ui.SetCtrlVal(TEXTMSG_CUR, kNoValueText);
        return;
    }
    // After MODE the first readings may still be of the old mode: skip them.
    if (st.pass_cnt > 0) {
        --st.pass_cnt;
        return;
    }
    ctx.ui.SetCtrlVal(TEXTMSG_CUR, reading_text(std::abs(st.measure_val), st.measure_mode, st.auto_AC_x1));
}

void grey_polarity(Context& ctx) {
    ctx.ui.SetCtrlAttribute(TEXTMSG_cN, ATTR_TEXT_COLOR, kGrey);
    ctx.ui.SetCtrlAttribute(TEXTMSG_cS, ATTR_TEXT_COLOR, kGrey);
}

void start_lock_check(Context& ctx) {
    auto& st = ctx.st;
    if (st.rec_sw_active && st.recording_data && st.buf_count) st.rec_sw_active = 0;
}

}  // namespace vx
