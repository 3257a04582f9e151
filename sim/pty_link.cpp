/*
 * Creates a pseudo-terminal, keeps both of its ends open and publishes the slave's name through a
 * symbolic link. The master end carries the bytes: read and write work on it without blocking.
 * Every failure in open after the terminal exists goes through close, which also serves the
 * destructor.
 */
#include "pty_link.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace vx::sim {
namespace {

std::string reason(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

bool PtyLink::open(const std::string& linkPath, std::string& error) {
    close();
    char name[PATH_MAX] = {};
    if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
        error = reason("cannot open a pseudo-terminal");
        return false;
    }
    device_ = name;
    // The meter keeps its own hold on the terminal, so that it outlives each
    // monitor that opens and closes it. Raw, or the terminal would echo the
    // meter's frames back to it as commands.
    termios tio{};
    tcgetattr(slave_, &tio);
    cfmakeraw(&tio);
    cfsetspeed(&tio, B19200);
    tcsetattr(slave_, TCSANOW, &tio);
    // The caller reads until nothing is left, and a blocking read would hang there.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(slave_, F_SETFD, FD_CLOEXEC);

    struct stat st{};
    // lstat looks at the link itself, so one whose target is gone is found and replaced too.
    if (lstat(linkPath.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            error = linkPath + " exists and is not a symbolic link";
            close();
            return false;
        }
        unlink(linkPath.c_str());
    }
    if (symlink(device_.c_str(), linkPath.c_str()) != 0) {
        error = reason("cannot make the link " + linkPath);
        close();
        return false;
    }
    // Set only once the link is made, so close never removes a path that open refused.
    link_ = linkPath;
    return true;
}

long PtyLink::read(uint8_t* bytes, size_t size) {
    ssize_t n = ::read(master_, bytes, size);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
    return n;
}

void PtyLink::write(const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) return;
    ssize_t written = ::write(master_, bytes.data(), bytes.size());
    (void)written;
}

void PtyLink::close() {
    if (!link_.empty()) unlink(link_.c_str());
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
    // Makes a second close, such as the destructor's, do nothing.
    master_ = slave_ = -1;
    link_.clear();
}

}  // namespace vx::sim
