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

// A serial port as the serial library lists it.
struct ListedPort {
    std::string device;         // opened by this name, e.g. /dev/ttyUSB0
    std::string name;           // its name under /sys/class/tty, e.g. ttyUSB0
    std::optional<UsbIds> ids;  // vendor and product, when the library knows them
};

// The USB identifiers of a tty read from sysfs: its device folder and the
// folders above it, as far as the USB device.
std::optional<UsbIds> sysfs_usb_ids(const std::string& sysClassTty, const std::string& name);

class MeterPortFinder : public PortFinder {
public:
    using Lister = std::function<std::vector<ListedPort>()>;
    explicit MeterPortFinder(Lister lister, std::string sysClassTty = "/sys/class/tty");

    // VX350_PORT when set; else the bridge's interface 00, else the bridge as a
    // plain device; among several, the first by device name.
    bool findMeterPort(std::string& deviceName) override;
    // The device of the last successful search.
    const std::string& found() const { return found_; }

private:
    std::optional<UsbIds> idsOf(const ListedPort& port) const;

    Lister lister_;
    std::string sysClassTty_;
    std::string found_;
};

}  // namespace vx
