#pragma once
#include "link/serial_port.h"
#include "console/record_options.h"

namespace vx {

// A whole run of the recorder on the real console, wake-ups, data files, port
// finder and clock, with the given port. Returns the process's exit status:
// 0 done, 1 error, 2 options that do not fit the meter, 3 the link was lost.
int run_record_program(RecordOptions options, SerialPort& port);

}  // namespace vx
