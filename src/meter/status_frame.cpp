#include "meter/status_frame.h"

namespace vx {

bool handle_status_frame(Context&, uint8_t, uint8_t) { return true; }
}  // namespace vx
