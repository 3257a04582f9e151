#include "session/meter_port_finder.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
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

// 0 for interface 00, 1 for the bridge as a plain device; nothing for other ports.
std::optional<int> bridge_rank(const UsbIds& ids) {
    if (ids.vendor != kBridgeVendor || ids.product != kBridgeProduct) return std::nullopt;
    if (ids.interfaceNumber == 0) return 0;
    if (ids.interfaceNumber < 0) return 1;
    return std::nullopt;
}

}  // namespace

std::optional<UsbIds> sysfs_usb_ids(const std::string& sysClassTty, const std::string& name) {
    std::error_code ec;
    fs::path dir = fs::canonical(fs::path(sysClassTty) / name / "device", ec);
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

MeterPortFinder::MeterPortFinder(Lister lister, std::string sysClassTty)
    : lister_(std::move(lister)), sysClassTty_(std::move(sysClassTty)) {}

std::optional<UsbIds> MeterPortFinder::idsOf(const ListedPort& port) const {
    auto fromSysfs = sysfs_usb_ids(sysClassTty_, port.name);
    if (!port.ids) return fromSysfs;
    UsbIds ids = *port.ids;
    if (fromSysfs) ids.interfaceNumber = fromSysfs->interfaceNumber;
    return ids;
}

bool MeterPortFinder::findMeterPort(std::string& deviceName) {
    if (const char* chosen = std::getenv(kPortVariable); chosen && *chosen) {
        found_ = deviceName = chosen;
        return true;
    }
    auto ports = lister_();
    std::sort(ports.begin(), ports.end(),
              [](const ListedPort& a, const ListedPort& b) { return a.device < b.device; });
    const ListedPort* best = nullptr;
    int bestRank = 0;
    for (const auto& port : ports) {
        auto ids = idsOf(port);
        auto rank = ids ? bridge_rank(*ids) : std::nullopt;
        if (rank && (!best || *rank < bestRank)) best = &port, bestRank = *rank;
    }
    if (!best) return false;
    found_ = deviceName = best->device;
    return true;
}

}  // namespace vx
