#pragma once
#include <vector>

#include "platform/meter_port_finder.h"

namespace vx {

// The serial ports the Qt serial library knows, with their USB identifiers
// where it has them.
std::vector<ListedPort> qt_listed_ports();

}  // namespace vx
