#pragma once
// The meter's keys pressed from the PC. A key goes out only once the meter
// has had time to act on the last command; otherwise the press is dropped.
#include "link/link_state.h"
#include "link/serial_port.h"
#include "meter/meter_status.h"
#include "meter/readings.h"

namespace vx {

enum class MeterKey : uint8_t { Power, Hold, Mode, Zero };

// True when the key went out. MODE is refused during hold; once sent, the
// display skips the updates that may still carry the old mode.
bool press_key(MeterKey key, LinkState& link, SerialPort& port, const MeterStatus& meter, Readings& readings);

}  // namespace vx
