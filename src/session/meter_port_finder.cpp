#include "session/meter_port_finder.h"

#include <algorithm>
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

}  // namespace

MeterPortFinder::MeterPortFinder(Lister lister) : lister_(std::move(lister)) {}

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
        auto rank = port.ids ? bridge_rank(*port.ids) : std::nullopt;
        if (rank && (!best || *rank < bestRank)) best = &port, bestRank = *rank;
    }
    if (!best) return false;
    found_ = deviceName = best->device;
    return true;
}

}  // namespace vx
