#pragma once
#include "record/data_files.h"
#include "link/serial_port.h"

namespace vx {

// A whole run of the monitor on the real window, port finder, clock and
// launcher, with the given port and data files. Returns the process's exit
// status: 255 when the meter's port cannot be found or opened.
int run_monitor_program(SerialPort& port, DataFiles& files);

}  // namespace vx
