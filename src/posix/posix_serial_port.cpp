#include "posix/posix_serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace vx {
namespace {

using Clock = std::chrono::steady_clock;

const char* const kNotOpen = "the port is not open";
const char* const kInUse = "in use by another program";
const char* const kGone = "the device is gone";

// The meter's line: 19200 baud, 8 data bits, no parity, 1 stop bit.
constexpr long kBaudRate = 19200;
constexpr speed_t kSpeed = B19200;
constexpr int kBitsPerCharacter = 10;  // start, 8 data, stop

// The settings the device must show after tcsetattr: a driver that cannot do
// one of them changes it silently, and tcsetattr still reports success.
bool settingsTaken(const termios& wanted, const termios& actual) {
    const tcflag_t line = CSIZE | PARENB | PARODD | CSTOPB;
    return (actual.c_cflag & line) == (wanted.c_cflag & line) &&
           cfgetispeed(&actual) == cfgetispeed(&wanted) && cfgetospeed(&actual) == cfgetospeed(&wanted);
}

// poll() on one descriptor, repeated when a signal interrupts it.
int pollOne(int fd, short events, int timeoutMs, short& revents) {
    pollfd p{fd, events, 0};
    int result;
    do {
        result = ::poll(&p, 1, timeoutMs);
    } while (result < 0 && errno == EINTR);
    revents = result > 0 ? p.revents : 0;
    return result;
}

// Why a device could not be opened, in plain words.
std::string open_failure(int error) {
    switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO: return "no such device";
    case EACCES:
    case EPERM:
        return "no permission; serial ports belong to the dialout group: sudo usermod -aG dialout $USER, "
               "then log in again";
    default: return std::strerror(error);
    }
}

// The program that holds the lock on the device, as "NAME, process PID";
// empty when the system does not tell (/proc/locks names the process).
std::string lock_holder(const std::string& path) {
    struct stat device{};
    if (::stat(path.c_str(), &device) != 0) return {};
    char file[64];
    std::snprintf(file, sizeof file, "%02x:%02x:%llu", major(device.st_dev), minor(device.st_dev),
                  static_cast<unsigned long long>(device.st_ino));
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
        std::istringstream fields(line);
        std::string number, kind, mode, access, pid, where;
        if (!(fields >> number >> kind >> mode >> access >> pid >> where) || kind != "FLOCK" || where != file) continue;
        std::ifstream comm("/proc/" + pid + "/comm");
        std::string name;
        if (!std::getline(comm, name) || name.empty()) return "process " + pid;
        return name + ", process " + pid;
    }
    return {};
}

// Another program has the device, and which one where the system tells.
std::string in_use(const std::string& path) {
    const std::string holder = lock_holder(path);
    return holder.empty() ? std::string(kInUse) : std::string(kInUse) + " (" + holder + ")";
}

int ioctlRetrying(int fd, unsigned long request, void* argument) {
    int result;
    do {
        result = ::ioctl(fd, request, argument);
    } while (result < 0 && errno == EINTR);
    return result;
}

int msLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

PosixSerialPort::~PosixSerialPort() { close(); }

int PosixSerialPort::fail(const std::string& reason) {
    error_ = path_.empty() ? reason : path_ + ": " + reason;
    return -1;
}

int PosixSerialPort::failWithErrno(int error) { return fail(std::strerror(error)); }

bool PosixSerialPort::usable() {
    if (fd_ >= 0) return true;
    error_ = kNotOpen;
    return false;
}

bool PosixSerialPort::deviceGone() {
    short revents = 0;
    if (pollOne(fd_, POLLIN, 0, revents) < 0) {
        failWithErrno(errno);
        return true;
    }
    if (revents & (POLLHUP | POLLERR | POLLNVAL)) {
        fail(kGone);
        return true;
    }
    return false;
}

int PosixSerialPort::open(const std::string& devicePath) {
    close();
    path_ = devicePath;

    // O_NONBLOCK: neither the open (waiting for carrier) nor any read waits.
    int fd;
    do {
        fd = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // EBUSY: another holds the terminal in exclusive mode (TIOCEXCL).
        const int error = errno;
        return fail(error == EBUSY ? in_use(devicePath) : open_failure(error));
    }
    fd_ = fd;

    if (!::isatty(fd_)) {
        closeDescriptor();
        return fail("not a serial device");
    }
    // The advisory lock is what refuses a second opener running as root, whom
    // TIOCEXCL lets through; the system drops it when the holder dies.
    int locked;
    do {
        locked = ::flock(fd_, LOCK_EX | LOCK_NB);
    } while (locked < 0 && errno == EINTR);
    if (locked < 0) {
        const int error = errno;
        closeDescriptor();
        return error == EWOULDBLOCK ? fail(in_use(devicePath)) : failWithErrno(error);
    }
    if (ioctlRetrying(fd_, TIOCEXCL, nullptr) < 0) {
        int error = errno;
        closeDescriptor();
        return failWithErrno(error);
    }
    exclusive_ = true;

    termios wanted{};
    if (::tcgetattr(fd_, &wanted) < 0) {
        int error = errno;
        closeDescriptor();
        return failWithErrno(error);
    }
    ::cfmakeraw(&wanted);  // no ICANON, ECHO, ISIG, IEXTEN, OPOST, ICRNL, ISTRIP, ...
    wanted.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK);
    wanted.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB);
#ifdef CRTSCTS
    wanted.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
#endif
    wanted.c_cflag |= CS8 | CLOCAL | CREAD;
    wanted.c_cc[VMIN] = 0;
    wanted.c_cc[VTIME] = 0;
    ::cfsetispeed(&wanted, kSpeed);
    ::cfsetospeed(&wanted, kSpeed);
    termios actual{};
    if (::tcsetattr(fd_, TCSANOW, &wanted) < 0 || ::tcgetattr(fd_, &actual) < 0) {
        int error = errno;
        closeDescriptor();
        return failWithErrno(error);
    }
    if (!settingsTaken(wanted, actual)) {
        closeDescriptor();
        return fail("the device does not support 19200 baud 8N1");
    }
    // Whatever the device sent before anyone listened is stale.
    if (::tcflush(fd_, TCIFLUSH) < 0) {
        int error = errno;
        closeDescriptor();
        return failWithErrno(error);
    }
    return 0;
}

int PosixSerialPort::bytesWaiting() {
    if (!usable()) return -1;
    if (deviceGone()) return -1;
    int waiting = 0;
    if (ioctlRetrying(fd_, FIONREAD, &waiting) < 0) return failWithErrno(errno);
    return waiting;
}

int PosixSerialPort::read(uint8_t* into, int count) {
    if (!usable()) return -1;
    if (count < 0 || (count > 0 && into == nullptr)) return fail("invalid read of " + std::to_string(count) + " bytes");
    if (count == 0) return deviceGone() ? -1 : 0;
    for (;;) {
        ssize_t got = ::read(fd_, into, static_cast<size_t>(count));
        if (got > 0) return static_cast<int>(got);
        if (got == 0) return deviceGone() ? -1 : 0;  // end of file on a hung-up terminal
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return deviceGone() ? -1 : 0;
        return failWithErrno(errno);
    }
}

int PosixSerialPort::write(const uint8_t* bytes, int count) {
    if (!usable()) return -1;
    if (count < 0 || (count > 0 && bytes == nullptr))
        return fail("invalid write of " + std::to_string(count) + " bytes");
    // Bounded: the time the bytes take on the line at this rate, plus half a second.
    const long lineMs = static_cast<long>(count) * kBitsPerCharacter * 1000 / kBaudRate;
    const auto deadline = Clock::now() + std::chrono::milliseconds(500 + lineMs);
    int done = 0;
    while (done < count) {
        ssize_t put = ::write(fd_, bytes + done, static_cast<size_t>(count - done));
        if (put > 0) {
            done += static_cast<int>(put);
            continue;
        }
        if (put < 0 && errno == EINTR) continue;
        if (put < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return failWithErrno(errno);
        // The output queue is full: wait a little for room.
        int left = msLeft(deadline);
        if (left == 0)
            return fail("the device took " + std::to_string(done) + " of " + std::to_string(count) +
                        " bytes and no more in time");
        short revents = 0;
        if (pollOne(fd_, POLLOUT, left < 50 ? left : 50, revents) < 0) return failWithErrno(errno);
        if (revents & (POLLHUP | POLLERR | POLLNVAL)) return fail(kGone);
    }
    return count;
}

int PosixSerialPort::flushInput() {
    if (!usable()) return -1;
    return ::tcflush(fd_, TCIFLUSH) < 0 ? failWithErrno(errno) : 0;
}

int PosixSerialPort::flushOutput() {
    if (!usable()) return -1;
    return ::tcflush(fd_, TCOFLUSH) < 0 ? failWithErrno(errno) : 0;
}

int PosixSerialPort::drain(int timeoutMs) {
    if (!usable()) return -1;
    if (timeoutMs < 0) return fail("invalid time-out " + std::to_string(timeoutMs) + " ms");
    // tcdrain() may wait for ever (a stopped line, a stuck driver): count the
    // output queue down instead, in short sleeps, until it is empty or the
    // time is up.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int queued = 0;
        if (ioctlRetrying(fd_, TIOCOUTQ, &queued) < 0) {
            int error = errno;
            if (error != ENOTTY && error != EINVAL && error != ENOSYS && error != EOPNOTSUPP)
                return failWithErrno(error);
            // The driver cannot tell: tcdrain, unbounded, is all there is.
            int drained;
            do {
                drained = ::tcdrain(fd_);
            } while (drained < 0 && errno == EINTR);
            return drained < 0 ? failWithErrno(errno) : 0;
        }
        if (queued <= 0) return 0;
        int left = msLeft(deadline);
        if (left == 0)
            return fail(std::to_string(queued) + " bytes still waiting to be sent after " +
                        std::to_string(timeoutMs) + " ms");
        std::this_thread::sleep_for(std::chrono::milliseconds(left < 2 ? left : 2));
    }
}

void PosixSerialPort::closeDescriptor() {
    if (fd_ < 0) return;
    // The exclusive mode belongs to the terminal, not to this descriptor: on
    // a pseudo-terminal it would outlive the close (until the master closes)
    // and refuse the next opener that is not root.
    if (exclusive_) ioctlRetrying(fd_, TIOCNXCL, nullptr);
    exclusive_ = false;
    ::flock(fd_, LOCK_UN);
    ::close(fd_);  // not repeated on EINTR: the descriptor is gone either way
    fd_ = -1;
}

void PosixSerialPort::close() { closeDescriptor(); }

}  // namespace vx
