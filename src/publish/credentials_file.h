#pragma once
#include <string>

#include "publish/mqtt_connection.h"

namespace vx {

// Reads "username=NAME" and "password=SECRET" lines from a file that only its
// owner may read; false with a reason that never holds the secret.
bool read_credentials_file(const std::string& path, Credentials& credentials, std::string& error);

}  // namespace vx
