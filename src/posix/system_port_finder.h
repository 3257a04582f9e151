#pragma once
// The meter's port on this system: VX350_PORT, else the bridges sysfs lists,
// listened to when there are several.
#include <functional>
#include <string>

#include "session/meter_port_finder.h"

namespace vx {

class SystemPortFinder : public PortFinder {
public:
    // `tell` hears one line naming the other meters that answered, when there are any.
    explicit SystemPortFinder(std::function<void(const std::string& line)> tell);

    bool findMeterPort(std::string& deviceName) override;
    std::string searchReport() const override { return finder_.searchReport(); }

private:
    MeterPortFinder finder_;
    std::function<void(const std::string&)> tell_;
};

}  // namespace vx
