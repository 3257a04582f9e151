#pragma once
#include <string>

namespace vx {

// Makes the data directory, with its parents, when it is missing, and makes
// and removes a file in it, so that a run finds out before it starts whether
// its files can be written there. False with the system's reason.
bool prepare_data_directory(const std::string& dir, std::string& error);

}  // namespace vx
