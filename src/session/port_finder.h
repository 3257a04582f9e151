#pragma once
#include <string>

namespace vx {

// Finds the device name of the meter's serial port.
class PortFinder {
public:
    virtual ~PortFinder() = default;
    // False when no port of the meter's USB bridge is known to the system.
    virtual bool findMeterPort(std::string& deviceName) = 0;
    // What the last search looked at, in a line for the user; empty when there is nothing to say.
    virtual std::string searchReport() const { return {}; }
};

}  // namespace vx
