/*
 * Loads a user name and password from a text file that must be regular and closed to group and
 * others. The file is read whole and then split into lines. The caller's credentials are assigned
 * only at the end, so a failed call leaves them untouched.
 */
#include "publish/credentials_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vx {

bool read_credentials_file(const std::string& path, Credentials& credentials, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return error = path + ": " + std::strerror(errno), false;
    struct stat info {};
    std::string text;
    // Checked on the open descriptor rather than the path, so the answer concerns the very file
    // that is read below.
    bool fine = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (!fine) error = path + ": not a regular file";
    if (fine && (info.st_mode & (S_IRWXG | S_IRWXO))) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
        error = path + ": others than its owner can read it (mode " + mode + "); chmod 600 it first";
        fine = false;
    }
    char buffer[4096];
    ssize_t got = 0;
    while (fine && (got = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(got));
    ::close(fd);
    if (!fine) return false;
    Credentials read;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // A last line without a newline still counts: end becomes the size, and start then passes
        // it and ends the loop.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.starts_with("username=")) read.username = line.substr(9);
        else if (line.starts_with("password=")) read.password = line.substr(9);
        start = end + 1;
    }
    if (read.username.empty()) return error = path + ": no line username=NAME", false;
    credentials = std::move(read);
    return true;
}

}  // namespace vx
