/*
 * Finds the data directory and replaces files there as a whole. writeWhole creates a temporary
 * file beside the target, writes and flushes it, closes it, renames it over the target and then
 * syncs the directory; that order means the final name gets its new content only once that content
 * is on disk. The helpers leave their reason in errno, so it has to be read before another system
 * call can change it.
 */
#include "platform/posix_data_files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vx {
namespace {

constexpr const char* kDirectoryName = "VX-350lab";
#ifdef _WIN32
constexpr const char* kDataRoot = "C:\\";
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif
constexpr int kTempAttempts = 100;

#ifndef _WIN32
std::string home_directory() {
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    const passwd* user = getpwuid(getuid());
    return user ? user->pw_dir : ".";
}
#endif

std::string system_reason(const char* step, int error) { return std::string(step) + ": " + std::strerror(error); }

// A short write is not an error to the system; keep writing until every byte
// is out or the system names its reason.
bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        // A signal that interrupts the call before a byte is written is no failure, so the same
        // bytes are tried again.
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

// Hidden, and not a .csv, so the open dialog never offers it.
int open_temporary(const std::string& dir, const std::string& name, std::string& tempPath) {
    for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
        tempPath = dir + kSeparator + "." + name + "." + std::to_string(getpid()) + "-" + std::to_string(attempt) +
                   ".tmp";
        // O_EXCL refuses a name that exists, such as a leftover of an earlier process with the
        // same number. Only that case moves on to the next suffix, from 0 up to 99; another error
        // returns at once with errno set.
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

bool sync_directory(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    // close may change errno, so the result of fsync is carried across it for the caller.
    const int error = errno;
    ::close(fd);
    errno = error;
    return synced;
}

}  // namespace

std::string PosixDataFiles::dataDirectory() {
    if (!directory_.empty()) return directory_;
#ifdef _WIN32
    return join(kDataRoot, kDirectoryName);
#else
    return join(home_directory(), kDirectoryName);
#endif
}

std::string PosixDataFiles::join(const std::string& dir, const std::string& name) {
    if (!dir.empty() && dir.back() == kSeparator) return dir + name;
    return dir + kSeparator + name;
}

bool PosixDataFiles::exists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

bool PosixDataFiles::makeDirectory(const std::string& dir, std::string& error) {
    if (::mkdir(dir.c_str(), 0777) == 0) return true;
    int reason = errno;
    struct stat info;
    // A directory that is already there counts as success, also through a symbolic link, since
    // stat follows it. Something else under that name is reported as not being a directory.
    if (reason == EEXIST) {
        if (::stat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return true;
        reason = ENOTDIR;
    }
    error = std::strerror(reason);
    return false;
}

bool PosixDataFiles::writeWhole(const std::string& path, std::string_view bytes, std::string& error) {
    const auto slash = path.rfind(kSeparator);
    // For "/a/b.csv" dir is "/a" and name is "b.csv"; a bare "b.csv" gets the current directory.
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);

    std::string tempPath;
    const int fd = open_temporary(dir, name, tempPath);
    if (fd < 0) {
        error = system_reason("Cannot create a temporary file", errno);
        return false;
    }
    const char* failedStep = nullptr;
    if (!write_all(fd, bytes)) failedStep = "Cannot write the file";
    else if (::fsync(fd) != 0) failedStep = "Cannot flush the file to disk";
    // Taken before close can overwrite it; the value means something only when failedStep is set.
    int reason = errno;
    if (::close(fd) != 0 && !failedStep) {
        failedStep = "Cannot close the file";
        reason = errno;
    }
    // rename replaces an existing target in one step, but only within one file system, which is
    // why the temporary file is made in the target's own directory.
    if (!failedStep && ::rename(tempPath.c_str(), path.c_str()) != 0) {
        failedStep = "Cannot rename the file into place";
        reason = errno;
    }
    if (failedStep) {
        ::unlink(tempPath.c_str());
        error = system_reason(failedStep, reason);
        return false;
    }
    // The rename itself may be lost in a crash until the directory is synced. On this failure the
    // result is false although the new file is already in place.
    if (!sync_directory(dir)) {
        error = system_reason("The file is in place, but the directory could not be synced", errno);
        return false;
    }
    return true;
}

}  // namespace vx
