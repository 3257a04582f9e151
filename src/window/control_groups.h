#pragma once
#include <array>
#include <cstdint>

#include "app/context.h"
#include "window/control_ids.h"

namespace vx {

// The operable controls that are dimmed and undimmed together (all but SW_POWER).
inline constexpr std::array<int, 13> fun_sw = {
    SW_HOLD, SW_MODE, SW_ZERO, SW_TRIG, SW_RECORD, SW_OPEN, NUM_recTIME,
    CHECK_JUDGE_TRIG, CHECK_JUDGE, NUM_MIN, NUM_MAX, CKBOX_NS, CKBOX_NONE};

// The indicator texts that are greyed together.
inline constexpr std::array<int, 12> disp_MSG = {
    TEXTMSG_LOAD, TEXTMSG_cN, TEXTMSG_cS, TEXTMSG_REAL, TEXTMSG_HOLD, TEXTMSG_DC,
    TEXTMSG_DC10, TEXTMSG_AC_AUTO, TEXTMSG_tN, TEXTMSG_tS, TEXTMSG_TRIG_OK, TEXTMSG_TRIG_NG};

void funSW_ActDeact(Context& ctx, uint8_t dim);
void disp_textMSG_deAct(Context& ctx);

}  // namespace vx
