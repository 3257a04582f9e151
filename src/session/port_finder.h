#pragma once
#include <string>

namespace vx {

// Finds the device name of the meter's serial port.
class PortFinder {
public:
    virtual ~PortFinder() = default;
    // False when no port of the meter's USB bridge is known to the system.
    virtual bool findMeterPort(std::string& deviceName) = 0;
};

}  // namespace vx
