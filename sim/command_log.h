#pragma once
// One line per received command frame: seconds since start, the bytes in hex, what it was.
#include <string>

#include "meter_sim.h"

namespace vx::sim {

// "    12.345  02 C1 3C  POWER"
std::string commandLogLine(const ReceivedCommand& command);

}  // namespace vx::sim
