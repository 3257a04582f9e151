#pragma once
#include <string>

namespace vx {

// Listens on the device for at most `ms`, holding it alone and sending
// nothing: true as soon as a valid meter frame arrives.
bool meter_answers(const std::string& device, int ms);

}  // namespace vx
