#include "posix/posix_serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace vx {
namespace {

using Clock = std::chrono::steady_clock;

const char* const kNotOpen = "the port is not open";
const char* const kInUse = "in use by another program";
const char* const kGone = "the device is gone";

// The standard rates termios names; any other rate is refused.
bool toSpeed(long baudRate, speed_t& out) {
    struct Rate {
        long baud;
        speed_t speed;
    };
    static constexpr Rate kRates[] = {
        {50, B50},         {75, B75},         {110, B110},     {134, B134},     {150, B150},
        {200, B200},       {300, B300},       {600, B600},     {1200, B1200},   {1800, B1800},
        {2400, B2400},     {4800, B4800},     {9600, B9600},   {19200, B19200}, {38400, B38400},
#ifdef B57600
        {57600, B57600},
#endif
#ifdef B115200
        {115200, B115200},
#endif
#ifdef B230400
        {230400, B230400},
#endif
#ifdef B460800
        {460800, B460800},
#endif
#ifdef B500000
        {500000, B500000},
#endif
#ifdef B576000
        {576000, B576000},
#endif
#ifdef B921600
        {921600, B921600},
#endif
#ifdef B1000000
        {1000000, B1000000},
#endif
#ifdef B1152000
        {1152000, B1152000},
#endif
#ifdef B1500000
        {1500000, B1500000},
#endif
#ifdef B2000000
        {2000000, B2000000},
#endif
#ifdef B2500000
        {2500000, B2500000},
#endif
#ifdef B3000000
        {3000000, B3000000},
#endif
#ifdef B3500000
        {3500000, B3500000},
#endif
#ifdef B4000000
        {4000000, B4000000},
#endif
    };
    for (const Rate& rate : kRates) {
        if (rate.baud == baudRate) {
            out = rate.speed;
            return true;
        }
    }
    return false;
}

tcflag_t characterSize(int dataBits) {
    switch (dataBits) {
        case 5: return CS5;
        case 6: return CS6;
        case 7: return CS7;
        default: return CS8;
    }
}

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

int PosixSerialPort::open(const std::string& devicePath, const SerialSettings& settings) {
    close();
    path_ = devicePath;

    // The settings first: a wrong one is refused before the device is touched.
    speed_t speed{};
    if (!toSpeed(settings.baudRate, speed))
        return fail("unsupported baud rate " + std::to_string(settings.baudRate) +
                    " (not a standard rate such as 9600, 19200 or 115200)");
    if (settings.dataBits < 5 || settings.dataBits > 8)
        return fail("unsupported number of data bits " + std::to_string(settings.dataBits) + " (5 to 8)");
    if (settings.stopBits != 1 && settings.stopBits != 2)
        return fail("unsupported number of stop bits " + std::to_string(settings.stopBits) + " (1 or 2)");
    if (settings.parity != Parity::None && settings.parity != Parity::Odd && settings.parity != Parity::Even)
        return fail("unsupported parity " + std::to_string(static_cast<int>(settings.parity)) +
                    " (none, odd or even)");

    // O_NONBLOCK: neither the open (waiting for carrier) nor any read waits.
    int fd;
    do {
        fd = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // EBUSY: another holds the terminal in exclusive mode (TIOCEXCL).
        return errno == EBUSY ? fail(kInUse) : failWithErrno(errno);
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
        int error = errno;
        closeDescriptor();
        return error == EWOULDBLOCK ? fail(kInUse) : failWithErrno(error);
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
    wanted.c_cflag |= characterSize(settings.dataBits) | CLOCAL | CREAD;
    if (settings.stopBits == 2) wanted.c_cflag |= CSTOPB;
    if (settings.parity != Parity::None) {
        wanted.c_cflag |= PARENB;
        if (settings.parity == Parity::Odd) wanted.c_cflag |= PARODD;
        wanted.c_iflag |= INPCK;
    }
    wanted.c_cc[VMIN] = 0;
    wanted.c_cc[VTIME] = 0;
    ::cfsetispeed(&wanted, speed);
    ::cfsetospeed(&wanted, speed);
    termios actual{};
    if (::tcsetattr(fd_, TCSANOW, &wanted) < 0 || ::tcgetattr(fd_, &actual) < 0) {
        int error = errno;
        closeDescriptor();
        return failWithErrno(error);
    }
    if (!settingsTaken(wanted, actual)) {
        closeDescriptor();
        return fail("the device does not support " + std::to_string(settings.baudRate) + " baud " +
                    std::to_string(settings.dataBits) + "NOE"[static_cast<int>(settings.parity)] +
                    std::to_string(settings.stopBits));
    }
    // Whatever the device sent before anyone listened is stale.
    if (::tcflush(fd_, TCIFLUSH) < 0) {
        int error = errno;
        closeDescriptor();
        return failWithErrno(error);
    }
    baudRate_ = settings.baudRate;
    bitsPerCharacter_ = 1 + settings.dataBits + (settings.parity != Parity::None ? 1 : 0) + settings.stopBits;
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
    const long lineMs = baudRate_ > 0 ? static_cast<long>(count) * bitsPerCharacter_ * 1000 / baudRate_ : 0;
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

void PosixSerialPort::close() {
    closeDescriptor();
    baudRate_ = 0;
}

}  // namespace vx
