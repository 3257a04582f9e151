#pragma once
#include <string>

namespace vx {

// The station name a program takes when it is given none: this computer's host name.
std::string host_station();
// Part of every run's id: this program's process number, which no other
// program running beside it has.
std::string program_run_tag();

}  // namespace vx
