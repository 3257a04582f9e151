#pragma once
#include <cstdint>

#include "link/link_state.h"
#include "link/serial_port.h"

namespace vx {

// Sends a 3-byte command frame and holds the meter keys back for two read ticks.
void send_command(LinkState& link, SerialPort& port, uint8_t code);

}  // namespace vx
