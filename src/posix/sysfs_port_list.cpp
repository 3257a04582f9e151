#include "posix/sysfs_port_list.h"

#include <charconv>
#include <filesystem>
#include <fstream>

namespace vx {
namespace fs = std::filesystem;
namespace {

// From the tty's device folder up to the USB device: ttyUSB ports sit two
// levels below it, ttyACM ports one.
constexpr int kLevelsToUsbDevice = 3;

std::optional<unsigned> read_hex(const fs::path& file) {
    std::ifstream in(file);
    std::string text;
    if (!(in >> text)) return std::nullopt;
    unsigned value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The tty's device folder and the folders above it, as far as the USB device.
std::optional<UsbIds> usb_ids(const fs::path& ttyFolder) {
    std::error_code ec;
    fs::path dir = fs::canonical(ttyFolder / "device", ec);
    if (ec) return std::nullopt;
    UsbIds ids;
    for (int level = 0; level <= kLevelsToUsbDevice; ++level, dir = dir.parent_path()) {
        if (ids.interfaceNumber < 0)
            if (auto number = read_hex(dir / "bInterfaceNumber")) ids.interfaceNumber = static_cast<int>(*number);
        auto vendor = read_hex(dir / "idVendor");
        auto product = read_hex(dir / "idProduct");
        if (vendor && product) {
            ids.vendor = static_cast<uint16_t>(*vendor);
            ids.product = static_cast<uint16_t>(*product);
            return ids;
        }
        if (dir == dir.root_path()) break;
    }
    return std::nullopt;
}

}  // namespace

std::vector<ListedPort> sysfs_listed_ports(const std::string& sysClassTty) {
    std::vector<ListedPort> ports;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(sysClassTty, ec)) {
        // Virtual terminals and pseudo-terminals have no device behind them.
        if (!fs::exists(entry.path() / "device", ec)) continue;
        ports.push_back(ListedPort{"/dev/" + entry.path().filename().string(), usb_ids(entry.path())});
    }
    return ports;
}

}  // namespace vx
