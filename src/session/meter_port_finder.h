#pragma once
// Finds the serial port of the meter's USB-to-UART bridge (10C4:EA60).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "session/port_finder.h"

namespace vx {

inline constexpr uint16_t kBridgeVendor = 0x10C4;
inline constexpr uint16_t kBridgeProduct = 0xEA60;
inline constexpr const char* kPortVariable = "VX350_PORT";

struct UsbIds {
    uint16_t vendor = 0;
    uint16_t product = 0;
    int interfaceNumber = -1;  // -1: not known
};

// A serial port as the system lists it.
struct ListedPort {
    std::string device;         // opened by this name, e.g. /dev/ttyUSB0
    std::optional<UsbIds> ids;  // nothing for a port not on USB
};

class MeterPortFinder : public PortFinder {
public:
    using Lister = std::function<std::vector<ListedPort>()>;
    // Whether a meter answers on the device: it sends valid frames.
    using Listener = std::function<bool(const std::string& device)>;
    // Without a listener, the first bridge in order is taken unheard.
    explicit MeterPortFinder(Lister lister, Listener listener = {});

    // VX350_PORT when set; else the bridge's interface 00, else the bridge as a
    // plain device; among several, the first by device name that answers,
    // else the first.
    bool findMeterPort(std::string& deviceName) override;
    // The other bridges that answered as meters in the last search.
    const std::vector<std::string>& otherMeters() const { return otherMeters_; }
    // The device of the last successful search.
    const std::string& found() const { return found_; }
    // "VX350_PORT is not set; the serial ports: /dev/ttyS0 (not on USB), /dev/ttyUSB0 (USB 0403:6001)"
    std::string searchReport() const override { return report_; }

private:
    Lister lister_;
    Listener listener_;
    std::string found_;
    std::vector<std::string> otherMeters_;
    std::string report_;
};

}  // namespace vx
