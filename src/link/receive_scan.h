#pragma once
#include "app/context.h"

namespace vx {

// Parses the batch in rxbuf/rx_cnt: frames in arrival order, then the display
// step and the start-lock check.
void RX_cmd_Data_Anal(Context& ctx);

}  // namespace vx
