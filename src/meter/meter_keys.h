#pragma once
// The meter's keys pressed in the window. A key goes out only once the meter
// has had time to act on the last command; otherwise the press is dropped.
#include "link/link_state.h"
#include "meter/meter_status.h"
#include "meter/readings.h"
#include "link/serial_port.h"
#include "window/ui.h"

namespace vx {

void press_power(LinkState& link, SerialPort& port);
void press_hold(LinkState& link, SerialPort& port);
// Refused during hold; blanks the reading until the new mode's readings come.
void press_mode(LinkState& link, SerialPort& port, const MeterStatus& meter, Readings& readings, Ui& ui);
// Also clears the last capture and its verdict.
void press_zero(LinkState& link, SerialPort& port, Ui& ui);

}  // namespace vx
