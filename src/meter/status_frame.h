#pragma once
#include <cstdint>

#include "app/context.h"

namespace vx {

// Handles one status frame. False when it reported the meter off: the caller
// then ends the whole receive call.
bool handle_status_frame(Context& ctx, uint8_t flags, uint8_t errorCode);

}  // namespace vx
