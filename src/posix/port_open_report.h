#pragma once
#include <functional>
#include <string>

namespace vx {

// What a program tells, besides its popup, when the meter's port cannot be
// opened: the system's reason, and how to get access when it was refused.
void report_open_failure(const std::string& device, const std::string& reason,
                         const std::function<void(const std::string& line)>& tell);

}  // namespace vx
