#pragma once
#include <string>

namespace vx {

// The station name a program takes when it is given none: this computer's host name.
std::string host_station();

}  // namespace vx
