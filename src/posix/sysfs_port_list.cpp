#include "posix/sysfs_port_list.h"

#include <filesystem>

namespace vx {
namespace fs = std::filesystem;

std::vector<ListedPort> sysfs_listed_ports(const std::string& sysClassTty) {
    std::vector<ListedPort> ports;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(sysClassTty, ec)) {
        // Virtual terminals and pseudo-terminals have no device behind them.
        if (!fs::exists(entry.path() / "device", ec)) continue;
        const std::string name = entry.path().filename().string();
        ports.push_back(ListedPort{"/dev/" + name, name, std::nullopt});
    }
    return ports;
}

}  // namespace vx
