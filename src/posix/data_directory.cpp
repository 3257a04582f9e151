/*
 * Tests a directory by really creating a file in it, which also catches a read-only file system.
 */
#include "posix/data_directory.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace vx {

bool prepare_data_directory(const std::string& dir, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    if (!std::filesystem::is_directory(dir, ec)) {
        error = std::strerror(ENOTDIR);
        return false;
    }
    // Hidden and not a .csv, as the data files' own temporary files.
    const std::string pattern = dir + "/.vx350-probe-XXXXXX";
    // mkstemp replaces the six X in place, so it needs a writable copy ending in NUL; the same
    // buffer then names the file to remove.
    std::vector<char> path(pattern.begin(), pattern.end());
    path.push_back('\0');
    const int fd = mkstemp(path.data());
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    ::close(fd);
    ::unlink(path.data());
    return true;
}

}  // namespace vx
