#pragma once
#include <string>
#include <vector>

#include "session/meter_port_finder.h"

namespace vx {

// The serial ports the kernel lists under `sysClassTty`: the ttys that sit on
// a device, opened as /dev/NAME, with the USB identifiers of those on USB.
std::vector<ListedPort> sysfs_listed_ports(const std::string& sysClassTty = "/sys/class/tty");

}  // namespace vx
