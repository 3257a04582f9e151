#include "meter/reading_frame.h"

namespace vx {

void handle_reading_frame(Context&, uint8_t, uint8_t, bool) {}
void reading_display_step(Context&) {}
void start_lock_check(Context&) {}

}  // namespace vx
