#include "session/meter_port_finder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace vx {
namespace {

// 0 for interface 00, 1 for the bridge as a plain device; nothing for other ports.
std::optional<int> bridge_rank(const UsbIds& ids) {
    if (ids.vendor != kBridgeVendor || ids.product != kBridgeProduct) return std::nullopt;
    if (ids.interfaceNumber == 0) return 0;
    if (ids.interfaceNumber < 0) return 1;
    return std::nullopt;
}

std::string port_line(const ListedPort& port) {
    if (!port.ids) return port.device + " (not on USB)";
    char ids[24];
    std::snprintf(ids, sizeof ids, " (USB %04X:%04X)", port.ids->vendor, port.ids->product);
    return port.device + ids;
}

std::string search_report(const std::vector<ListedPort>& ports) {
    std::string report = std::string(kPortVariable) + " is not set; ";
    if (ports.empty()) return report + "the system lists no serial port.";
    report += "the serial ports: ";
    for (std::size_t i = 0; i < ports.size(); ++i) report += (i ? ", " : "") + port_line(ports[i]);
    return report + ".";
}

}  // namespace

MeterPortFinder::MeterPortFinder(Lister lister, Listener listener)
    : lister_(std::move(lister)), listener_(std::move(listener)) {}

bool MeterPortFinder::findMeterPort(std::string& deviceName) {
    if (const char* chosen = std::getenv(kPortVariable); chosen && *chosen) {
        found_ = deviceName = chosen;
        report_ = std::string(kPortVariable) + " names " + chosen + ".";
        return true;
    }
    auto ports = lister_();
    std::sort(ports.begin(), ports.end(),
              [](const ListedPort& a, const ListedPort& b) { return a.device < b.device; });
    report_ = search_report(ports);
    otherMeters_.clear();
    // The bridges in the order they are taken: interface 00 first, each by device name.
    std::vector<std::pair<int, std::string>> bridges;
    for (const auto& port : ports)
        if (const auto rank = port.ids ? bridge_rank(*port.ids) : std::nullopt) bridges.emplace_back(*rank, port.device);
    std::stable_sort(bridges.begin(), bridges.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    if (bridges.empty()) return false;
    // The bridge is used by many other devices: with more than one, the meter is the one that speaks.
    std::string chosen = bridges.front().second;
    if (bridges.size() > 1 && listener_) {
        bool heard = false;
        for (const auto& [rank, device] : bridges) {
            if (!listener_(device)) continue;
            if (heard) otherMeters_.push_back(device);
            else chosen = device, heard = true;
        }
    }
    found_ = deviceName = chosen;
    return true;
}

}  // namespace vx
