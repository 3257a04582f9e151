#pragma once
#include <cstdint>
#include <string>

#include "app/context.h"

namespace vx {

void handle_reading_frame(Context& ctx, uint8_t high, uint8_t low, bool rangeBit);
void reading_display_step(Context& ctx);
void start_lock_check(Context& ctx);

// The reading text without sign: "%i.%i" or "%i.%i%i" built digit by digit.
std::string reading_text(int32_t magnitude, uint8_t mode, uint8_t autoAcX1);

}  // namespace vx
