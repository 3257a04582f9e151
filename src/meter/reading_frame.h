#pragma once
#include <cstdint>

#include "app/context.h"

namespace vx {

void handle_reading_frame(Context& ctx, uint8_t high, uint8_t low, bool rangeBit);
void reading_display_step(Context& ctx);
void start_lock_check(Context& ctx);

// Both polarity indicators of the reading grey.
void grey_polarity(Context& ctx);

}  // namespace vx
