#include "posix/posix_file_steps.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vx {

std::string system_reason(const char* step, int error) { return std::string(step) + ": " + std::strerror(error); }

// A short write is not an error to the system; keep writing until every byte
// is out or the system names its reason.
bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return false;
        if (written == 0) {
            errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

bool sync_directory(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    errno = error;
    return synced;
}

std::string directory_of(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// flock, not fcntl locks: those of a process go with any descriptor of the
// file it closes, and a reader of the same file would drop them.
bool hold_alone(int fd) {
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        if (errno != EINTR) return false;
    return true;
}

bool make_directory(const std::string& dir, std::string& error) {
    if (::mkdir(dir.c_str(), 0777) == 0) return true;
    int reason = errno;
    struct stat info{};
    if (reason == EEXIST) {
        if (::stat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return true;
        reason = ENOTDIR;
    }
    error = std::strerror(reason);
    return false;
}

}  // namespace vx
