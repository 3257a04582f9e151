#pragma once
#include <string>
#include <vector>

namespace vx::test {

// One log shared by the fakes, so tests can check the order of operations
// across the window and the port.
struct OpLog {
    std::vector<std::string> entries;
    void add(std::string entry) { entries.push_back(std::move(entry)); }
    // Index of the first entry equal to `entry`, or -1.
    int indexOf(const std::string& entry) const {
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i] == entry) return static_cast<int>(i);
        return -1;
    }
};

}  // namespace vx::test
