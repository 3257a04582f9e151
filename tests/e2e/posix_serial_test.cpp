// The POSIX serial port end to end on real pseudo-terminals: the test holds
// the master (the meter's end of the cable), the port opens the slave by its
// path. What is tested here depends on the kernel, so it is tested on the
// kernel: settings read back from the terminal, bytes through the line
// discipline, exclusive access across processes, a device that goes away.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#if defined(__APPLE__)
#include <util.h>
#else
#include <pty.h>
#endif

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "posix/meter_listening.h"
#include "posix/posix_serial_port.h"

namespace vx {
namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Generous: nothing here should take more than milliseconds; the bound only
// tells "returned" from "hung".
constexpr auto kNoHang = 5s;

Bytes pattern(size_t count, unsigned seed = 0) {
    Bytes bytes(count);
    for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>((i * 31 + seed * 7 + i / 251) & 0xff);
    return bytes;
}

// A pseudo-terminal pair. Besides the master the test keeps the slave
// descriptor openpty() gives (the "spare"): once the port holds the slave in
// exclusive mode, a process that is not root could not open it a second time
// to read the settings back.
class Pty {
public:
    Pty() {
        if (::openpty(&master, &spare, nullptr, nullptr, nullptr) < 0) {
            ADD_FAILURE() << "openpty: " << std::strerror(errno);
            return;
        }
        const char* name = ::ttyname(spare);
        path = name ? name : "";
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    }
    ~Pty() {
        closeMaster();
        closeSpare();
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    void closeMaster() {
        if (master >= 0) ::close(master);
        master = -1;
    }
    void closeSpare() {
        if (spare >= 0) ::close(spare);
        spare = -1;
    }

    // Writes all of bytes to the master (the meter sending); false when the
    // terminal took no more for a while.
    bool send(const Bytes& bytes) {
        size_t done = 0;
        const auto deadline = Clock::now() + kNoHang;
        while (done < bytes.size() && Clock::now() < deadline) {
            ssize_t put = ::write(master, bytes.data() + done, bytes.size() - done);
            if (put > 0) {
                done += static_cast<size_t>(put);
            } else if (put < 0 && errno != EAGAIN && errno != EINTR) {
                return false;
            } else {
                pollfd p{master, POLLOUT, 0};
                ::poll(&p, 1, 10);
            }
        }
        return done == bytes.size();
    }

    // What the port sent, read on the master until count bytes came, the
    // slave side is closed and nothing more is there, or time is up.
    Bytes receive(size_t count, std::chrono::milliseconds within = 2000ms) {
        Bytes got;
        const auto deadline = Clock::now() + within;
        while (got.size() < count && Clock::now() < deadline) {
            uint8_t buffer[256];
            ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n > 0) {
                got.insert(got.end(), buffer, buffer + n);
            } else if (n < 0 && errno == EIO) {
                break;  // every slave descriptor closed and the bytes all read
            } else {
                pollfd p{master, POLLIN, 0};
                ::poll(&p, 1, 10);
            }
        }
        return got;
    }

    std::string path;
    int master = -1;
    int spare = -1;
};

// Reads through the port as the tick does, bytesWaiting then at most 255
// bytes a read, until count bytes came or time is up.
struct Received {
    Bytes bytes;
    int reads = 0;
    int mostWaiting = 0;
    std::string failure;
};

Received readThroughPort(PosixSerialPort& port, size_t count, std::chrono::milliseconds within = 5000ms) {
    Received r;
    const auto deadline = Clock::now() + within;
    while (r.bytes.size() < count && Clock::now() < deadline) {
        int waiting = port.bytesWaiting();
        if (waiting < 0) {
            r.failure = "bytesWaiting: " + port.errorText();
            break;
        }
        if (waiting > r.mostWaiting) r.mostWaiting = waiting;
        if (waiting == 0) {
            ::usleep(1000);
            continue;
        }
        uint8_t buffer[255];
        int n = port.read(buffer, waiting < 255 ? waiting : 255);
        if (n < 0) {
            r.failure = "read: " + port.errorText();
            break;
        }
        ++r.reads;
        r.bytes.insert(r.bytes.end(), buffer, buffer + n);
    }
    return r;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// This process's name as the system keeps it.
std::string own_name() {
    std::ifstream comm("/proc/self/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// Runs body in a child process and returns what it wrote to the pipe. The
// child does only plain system calls and the port, then _exit()s.
struct Child {
    pid_t pid = -1;
    int fromChild = -1;
};

Child startChild(const std::function<void(int toParent)>& body) {
    int fds[2];
    if (::pipe(fds) < 0) return {};
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        body(fds[1]);
        ::_exit(0);
    }
    ::close(fds[1]);
    return {pid, fds[0]};
}

// One line from the child, or "" after the time is up.
std::string lineFrom(int fd, std::chrono::milliseconds within = 5000ms) {
    std::string line;
    const auto deadline = Clock::now() + within;
    while (Clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        char c;
        ssize_t n = ::read(fd, &c, 1);
        if (n <= 0 || c == '\n') break;
        line += c;
    }
    return line;
}

void tell(int fd, const std::string& text) {
    std::string line = text + "\n";
    (void)!::write(fd, line.data(), line.size());
}

// Runs body as user nobody in a child; returns the line it tells.
std::string asNobody(const std::function<std::string()>& body) {
    Child child = startChild([&](int toParent) {
        if (::setgid(65534) < 0 || ::setuid(65534) < 0) {
            tell(toParent, "setuid failed");
            return;
        }
        tell(toParent, body());
    });
    std::string line = lineFrom(child.fromChild);
    ::close(child.fromChild);
    ::waitpid(child.pid, nullptr, 0);
    return line;
}

std::string openAndTell(const std::string& path) {
    PosixSerialPort port;
    return port.open(path) == 0 ? "open" : port.errorText();
}

class PosixSerialPortTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(pty.path.empty()); }
    void openPort() { ASSERT_EQ(port.open(pty.path), 0) << port.errorText(); }

    Pty pty;
    PosixSerialPort port;
};

// --- Settings --------------------------------------------------------------

// Whatever the terminal was set to before, the port leaves it raw at the
// meter's line. A Linux pty keeps the speed, the stop bits and the handshake
// it is given, but forces CS8 and no parity (pty_set_termios).
TEST_F(PosixSerialPortTest, OpensAt19200_8N1WithoutHandshakeWhateverTheTerminalHad) {
    termios before{};
    ASSERT_EQ(::tcgetattr(pty.spare, &before), 0) << std::strerror(errno);
    ::cfsetispeed(&before, B9600);
    ::cfsetospeed(&before, B9600);
    before.c_cflag |= CSTOPB;
#ifdef CRTSCTS
    before.c_cflag |= CRTSCTS;
#endif
    before.c_iflag |= IXON | IXOFF | ICRNL;
    before.c_lflag |= ICANON | ECHO | ISIG;
    before.c_oflag |= OPOST;
    ASSERT_EQ(::tcsetattr(pty.spare, TCSANOW, &before), 0) << std::strerror(errno);
    termios held{};
    ASSERT_EQ(::tcgetattr(pty.spare, &held), 0) << std::strerror(errno);
    ASSERT_EQ(::cfgetospeed(&held), speed_t(B9600)) << "the terminal did not take the other speed";
    ASSERT_NE(held.c_cflag & CSTOPB, tcflag_t(0)) << "the terminal did not take two stop bits";

    openPort();

    termios t{};
    ASSERT_EQ(::tcgetattr(pty.spare, &t), 0) << std::strerror(errno);
    EXPECT_EQ(::cfgetispeed(&t), speed_t(B19200));
    EXPECT_EQ(::cfgetospeed(&t), speed_t(B19200));
    EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | PARODD), tcflag_t(0)) << "parity";
    EXPECT_EQ(t.c_cflag & CSTOPB, tcflag_t(0)) << "two stop bits";
    EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), tcflag_t(CLOCAL | CREAD));
#ifdef CRTSCTS
    EXPECT_EQ(t.c_cflag & CRTSCTS, tcflag_t(0)) << "hardware handshake";
#endif
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY), tcflag_t(0)) << "software handshake";
    EXPECT_EQ(t.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP), tcflag_t(0)) << "input translated";
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ECHONL | ISIG | IEXTEN), tcflag_t(0)) << "not raw";
    EXPECT_EQ(t.c_oflag & OPOST, tcflag_t(0)) << "output processed";
    EXPECT_EQ(t.c_cc[VMIN], 0);
    EXPECT_EQ(t.c_cc[VTIME], 0);
}

// --- Receiving -------------------------------------------------------------

TEST_F(PosixSerialPortTest, InputFromBeforeTheOpenIsDiscarded) {
    // The spare slave is still in its default canonical mode: the line is
    // readable on it once the newline has arrived, so it surely sits in the
    // terminal's input queue when the port opens.
    ASSERT_TRUE(pty.send({'s', 't', 'a', 'l', 'e', '\n'}));
    pollfd p{pty.spare, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 2000), 1);
    openPort();
    EXPECT_EQ(port.bytesWaiting(), 0);
    Bytes fresh = pattern(5, 1);
    ASSERT_TRUE(pty.send(fresh));
    EXPECT_EQ(readThroughPort(port, 5).bytes, fresh);
    EXPECT_EQ(port.bytesWaiting(), 0);
}

TEST_F(PosixSerialPortTest, FramesAreWaitingAndReadInOrder) {
    openPort();
    EXPECT_EQ(port.bytesWaiting(), 0);
    uint8_t none[5];
    EXPECT_EQ(port.read(none, 5), 0) << "nothing waits: 0, no wait";
    Bytes frames = pattern(15, 2);  // three 5-byte meter frames
    ASSERT_TRUE(pty.send(frames));
    const auto deadline = Clock::now() + kNoHang;
    while (port.bytesWaiting() < 15 && Clock::now() < deadline) ::usleep(1000);
    ASSERT_EQ(port.bytesWaiting(), 15);
    for (size_t frame = 0; frame < 3; ++frame) {
        uint8_t got[5];
        ASSERT_EQ(port.read(got, 5), 5) << port.errorText();
        EXPECT_EQ(Bytes(got, got + 5), Bytes(frames.begin() + frame * 5, frames.begin() + frame * 5 + 5));
        EXPECT_EQ(port.bytesWaiting(), static_cast<int>(10 - frame * 5));
    }
}

TEST_F(PosixSerialPortTest, BurstLongerThanOneReadArrivesIntactInSeveralReads) {
    openPort();
    Bytes burst = pattern(1000, 3);
    ASSERT_TRUE(pty.send(burst));
    Received r = readThroughPort(port, burst.size());
    ASSERT_TRUE(r.failure.empty()) << r.failure;
    EXPECT_EQ(r.bytes, burst);
    EXPECT_GE(r.reads, 4) << "at most 255 bytes a read";
}

// How much waits for a program that does not read. Measured on Linux 6.18:
// the master takes 18-20 KiB before its write would block; the slave's line
// discipline holds 4095 of them (FIONREAD never says more, N_TTY_BUF_SIZE
// 4096 less one), the rest waits in the pty's buffers and moves up as the
// reader takes bytes. All of it arrives in order. The monitor's input queue
// needs 2048 bytes.
TEST_F(PosixSerialPortTest, UnreadBytesAreKeptInOrderUpToTheKernelQueue) {
    openPort();
    Bytes block = pattern(1024, 4);
    Bytes accepted;
    while (accepted.size() < (1u << 20)) {
        ssize_t put = ::write(pty.master, block.data(), block.size());
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) break;  // EAGAIN: the kernel's queue is full
        accepted.insert(accepted.end(), block.begin(), block.begin() + put);
    }
    std::cout << "[ measure  ] the pty took " << accepted.size() << " unread bytes before EAGAIN\n";
    RecordProperty("kernel_queue_bytes", static_cast<int>(accepted.size()));
    ASSERT_GE(accepted.size(), 2048u);
    ASSERT_LT(accepted.size(), 1u << 20) << "the master never refused: no bound to measure";

    Received r = readThroughPort(port, accepted.size(), 10000ms);
    ASSERT_TRUE(r.failure.empty()) << r.failure;
    std::cout << "[ measure  ] at most " << r.mostWaiting << " bytes waiting at once (FIONREAD)\n";
    EXPECT_EQ(r.bytes.size(), accepted.size());
    EXPECT_TRUE(r.bytes == accepted) << "bytes lost or out of order";
    EXPECT_EQ(port.bytesWaiting(), 0);
}

TEST_F(PosixSerialPortTest, FlushInputDiscardsWhatWaits) {
    openPort();
    ASSERT_TRUE(pty.send(pattern(100, 5)));
    const auto deadline = Clock::now() + kNoHang;
    while (port.bytesWaiting() < 100 && Clock::now() < deadline) ::usleep(1000);
    ASSERT_EQ(port.bytesWaiting(), 100);
    EXPECT_EQ(port.flushInput(), 0) << port.errorText();
    EXPECT_EQ(port.bytesWaiting(), 0);
    Bytes after = pattern(7, 6);
    ASSERT_TRUE(pty.send(after));
    EXPECT_EQ(readThroughPort(port, after.size()).bytes, after) << "only what came after the flush";
}

// --- Sending ---------------------------------------------------------------

TEST_F(PosixSerialPortTest, WriteDrainCloseDeliversTheFrameEveryTime) {
    // The port's descriptor is the slave's only one: its close is the last.
    // On a pty TIOCOUTQ is always 0 (a write lands in the master's buffers at
    // once), so drain() returns at once; what this proves is that neither the
    // close nor the kernel's hand-over loses the frame.
    pty.closeSpare();
    for (int attempt = 0; attempt < 20; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        PosixSerialPort sender;
        ASSERT_EQ(sender.open(pty.path), 0) << sender.errorText();
        const Bytes frame{0x5A, static_cast<uint8_t>(attempt), static_cast<uint8_t>(0x5A ^ attempt)};
        ASSERT_EQ(sender.write(frame.data(), 3), 3) << sender.errorText();
        ASSERT_EQ(sender.drain(1000), 0) << sender.errorText();
        sender.close();
        EXPECT_EQ(pty.receive(3), frame);
    }
}

TEST_F(PosixSerialPortTest, LongWriteIsSentWhole) {
    openPort();
    Bytes text = pattern(3000, 7);
    ASSERT_EQ(port.write(text.data(), static_cast<int>(text.size())), 3000) << port.errorText();
    ASSERT_EQ(port.drain(1000), 0) << port.errorText();
    EXPECT_EQ(pty.receive(text.size()), text);
}

TEST_F(PosixSerialPortTest, WriteToAMeterThatReadsNothingGivesUpInBoundedTime) {
    openPort();
    // The meter reads nothing: the line's queue is filled through the spare
    // descriptor until the kernel takes no more, byte by byte at the end.
    ASSERT_EQ(::fcntl(pty.spare, F_SETFL, ::fcntl(pty.spare, F_GETFL) | O_NONBLOCK), 0);
    const Bytes block = pattern(1024, 10);
    size_t queued = 0;
    for (size_t size = block.size(); size > 0 && queued < (1u << 24);) {
        const ssize_t put = ::write(pty.spare, block.data(), size);
        if (put > 0) {
            queued += static_cast<size_t>(put);
        } else if (put < 0 && errno == EAGAIN) {
            size = size > 1 ? 1 : 0;
        } else if (!(put < 0 && errno == EINTR)) {
            FAIL() << "filling the queue: " << std::strerror(errno);
        }
    }
    ASSERT_LT(queued, 1u << 24) << "the kernel never refused: no full queue to test";
    // The kernel moves what was queued on in the background: the queue is full
    // only once it has refused a byte for a while.
    for (int refusals = 0; refusals < 10;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const ssize_t put = ::write(pty.spare, block.data(), 1);
        refusals = put < 0 && errno == EAGAIN ? refusals + 1 : 0;
    }

    const uint8_t frame[3] = {0x5A, 0x01, 0x5B};
    const auto start = Clock::now();
    EXPECT_LT(port.write(frame, 3), 0);
    EXPECT_LT(Clock::now() - start, kNoHang);
    EXPECT_EQ(port.errorText(), pty.path + ": the device took 0 of 3 bytes and no more in time");
}

TEST_F(PosixSerialPortTest, FlushOutputSucceeds) {
    openPort();
    EXPECT_EQ(port.flushOutput(), 0) << port.errorText();
    EXPECT_EQ(port.drain(0), 0) << port.errorText();
}

// --- Exclusive access ------------------------------------------------------

TEST_F(PosixSerialPortTest, SecondOpenerIsRefusedWhileTheFirstHoldsThePort) {
    openPort();
    PosixSerialPort second;
    EXPECT_LT(second.open(pty.path), 0);
    // The holder is named as the system names it: this test's process.
    EXPECT_EQ(second.errorText(), pty.path + ": in use by another program (" + own_name() + ", process " +
                                      std::to_string(::getpid()) + ")");
    EXPECT_FALSE(second.isOpen());

    // The refused opener did not disturb the holder.
    Bytes frame = pattern(5, 8);
    ASSERT_TRUE(pty.send(frame));
    EXPECT_EQ(readThroughPort(port, 5).bytes, frame);

    port.close();
    EXPECT_EQ(second.open(pty.path), 0) << second.errorText();
}

// Root passes TIOCEXCL; a user does not get past open() at all.
TEST_F(PosixSerialPortTest, ExclusiveModeRefusesAUserAndCloseLiftsIt) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the other opener as user nobody";
    ASSERT_EQ(::fchmod(pty.spare, 0666), 0);
    openPort();
    EXPECT_EQ(asNobody([&] { return openAndTell(pty.path); }),
              pty.path + ": in use by another program (" + own_name() + ", process " + std::to_string(::getpid()) + ")");
    port.close();
    EXPECT_EQ(asNobody([&] { return openAndTell(pty.path); }), "open")
        << "the exclusive mode must go with the close (on a pty it would outlive the descriptor)";
}

TEST_F(PosixSerialPortTest, AKilledHolderLeavesThePortFree) {
    Child holder = startChild([&](int toParent) {
        PosixSerialPort held;
        tell(toParent, held.open(pty.path) == 0 ? "open" : held.errorText());
        for (;;) ::pause();
    });
    ASSERT_GT(holder.pid, 0);
    ASSERT_EQ(lineFrom(holder.fromChild), "open");
    ::close(holder.fromChild);

    EXPECT_LT(port.open(pty.path), 0);
    EXPECT_TRUE(contains(port.errorText(), "in use by another program")) << port.errorText();
    EXPECT_TRUE(contains(port.errorText(), "process " + std::to_string(holder.pid) + ")")) << port.errorText();

    ASSERT_EQ(::kill(holder.pid, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(holder.pid, &status, 0), holder.pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    if (::geteuid() != 0) {
        // On a pseudo-terminal the killed holder's TIOCEXCL stays with the
        // pair until the master closes (a real device's terminal is freed at
        // its last close). Root passes it; a user clears it as the pty's
        // owner would. The lock is what this test is about.
        ASSERT_EQ(::ioctl(pty.spare, TIOCNXCL), 0);
    }
    EXPECT_EQ(port.open(pty.path), 0) << "the lock outlived its holder: " << port.errorText();
}

// --- A device that goes away ------------------------------------------------

struct VanishCase {
    const char* name;
    bool bytesPending;  // the meter sent bytes just before it went
    std::function<int(PosixSerialPort&)> call;
    const char* reason;  // nullptr: any reason of the system's
};
void PrintTo(const VanishCase& c, std::ostream* os) { *os << c.name; }

class DeviceVanishes : public PosixSerialPortTest, public ::testing::WithParamInterface<VanishCase> {};

TEST_P(DeviceVanishes, TheFirstCallFailsWithAReason) {
    const VanishCase& c = GetParam();
    openPort();
    if (c.bytesPending) {
        ASSERT_TRUE(pty.send(pattern(20, 9)));
        const auto deadline = Clock::now() + kNoHang;
        while (port.bytesWaiting() < 20 && Clock::now() < deadline) ::usleep(1000);
    }
    pty.closeMaster();  // the adapter unplugged

    const auto start = Clock::now();
    EXPECT_LT(c.call(port), 0);
    EXPECT_LT(Clock::now() - start, kNoHang);
    const std::string prefix = pty.path + ": ";
    EXPECT_EQ(port.errorText().rfind(prefix, 0), 0u) << port.errorText();
    EXPECT_GT(port.errorText().size(), prefix.size()) << "no reason";
    if (c.reason) {
        EXPECT_TRUE(contains(port.errorText(), c.reason)) << port.errorText();
    }

    port.close();
    EXPECT_EQ(port.bytesWaiting(), -1);
    EXPECT_EQ(port.errorText(), "the port is not open");
}

int readSome(PosixSerialPort& port) {
    uint8_t buffer[255];
    return port.read(buffer, sizeof buffer);
}
int writeFrame(PosixSerialPort& port) {
    const uint8_t frame[3] = {0x5A, 0x01, 0x5B};
    return port.write(frame, 3);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DeviceVanishes,
    ::testing::Values(
        VanishCase{"BytesWaiting", false, [](PosixSerialPort& p) { return p.bytesWaiting(); }, "the device is gone"},
        VanishCase{"BytesWaitingWithBytesPending", true, [](PosixSerialPort& p) { return p.bytesWaiting(); },
                   "the device is gone"},
        VanishCase{"Read", false, readSome, "the device is gone"},
        VanishCase{"ReadWithBytesPending", true, readSome, "the device is gone"},
        VanishCase{"Write", false, writeFrame, nullptr},
        VanishCase{"Drain", false, [](PosixSerialPort& p) { return p.drain(1000); }, nullptr},
        VanishCase{"FlushInput", false, [](PosixSerialPort& p) { return p.flushInput(); }, nullptr}),
    [](const ::testing::TestParamInfo<VanishCase>& info) { return std::string(info.param.name); });

// --- Paths that are no serial port ------------------------------------------

struct BadPathCase {
    const char* name;
    std::string path;  // empty: a regular file made for the test
    std::string reason;
};
void PrintTo(const BadPathCase& c, std::ostream* os) { *os << c.name; }

class BadPath : public ::testing::TestWithParam<BadPathCase> {};

TEST_P(BadPath, IsRefusedWithTheReason) {
    const BadPathCase& c = GetParam();
    std::string path = c.path;
    if (path.empty()) {
        char name[] = "/tmp/posix_serial_test_XXXXXX";
        int fd = ::mkstemp(name);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        ::close(fd);
        path = name;
    }
    PosixSerialPort port;
    EXPECT_LT(port.open(path), 0);
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(port.errorText(), path + ": " + c.reason);
    if (c.path.empty()) ::unlink(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadPath,
    ::testing::Values(BadPathCase{"DevNull", "/dev/null", "not a serial device"},
                      BadPathCase{"RegularFile", "", "not a serial device"},
                      BadPathCase{"Missing", "/dev/ttyVX350-missing", "no such device"},
                      BadPathCase{"Directory", "/tmp", std::strerror(EISDIR)}),
    [](const ::testing::TestParamInfo<BadPathCase>& info) { return std::string(info.param.name); });

TEST_F(PosixSerialPortTest, ADeviceWithoutPermissionIsRefusedWithTheReason) {
    const std::string expected = pty.path +
                                 ": no permission; serial ports belong to the dialout group: sudo usermod -aG dialout "
                                 "$USER, then log in again";
    if (::geteuid() == 0) {
        ASSERT_EQ(::fchmod(pty.spare, 0600), 0);
        EXPECT_EQ(asNobody([&] { return openAndTell(pty.path); }), expected);
    } else {
        ASSERT_EQ(::fchmod(pty.spare, 0), 0);
        EXPECT_LT(port.open(pty.path), 0);
        EXPECT_EQ(port.errorText(), expected);
    }
}

// --- Listening for a meter -----------------------------------------------------

// Among several bridges the meter is the one that speaks: one pseudo-terminal
// sends a status frame every 100 ms, the other nothing, and one holds garbage.
TEST(MeterListening, HearsTheBridgeThatSendsValidFramesWithinTheTime) {
    Pty meter, silent, noise;
    ASSERT_FALSE(meter.path.empty() || silent.path.empty() || noise.path.empty());
    std::atomic<bool> speaking{true};
    std::thread sender([&] {
        const Bytes status = {0x02, 0xA1, 0x01, 0x00, 0x5B};
        const Bytes garbage(5, 0x02);
        while (speaking) {
            meter.send(status);
            noise.send(garbage);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    const auto start = Clock::now();
    const bool heard = meter_answers(meter.path, 1000);
    const auto tookMeter = Clock::now() - start;
    const bool heardSilent = meter_answers(silent.path, 1000);
    const bool heardNoise = meter_answers(noise.path, 1000);
    const auto tookAll = Clock::now() - start;
    speaking = false;
    sender.join();

    EXPECT_TRUE(heard);
    EXPECT_LT(tookMeter, std::chrono::milliseconds(900)) << "a meter is heard at its first frame";
    EXPECT_FALSE(heardSilent);
    EXPECT_FALSE(heardNoise);
    EXPECT_LT(tookAll, std::chrono::seconds(4)) << "a second at most for each";
    // Listening left the ports free.
    PosixSerialPort after;
    EXPECT_EQ(after.open(meter.path), 0) << after.errorText();
}

// --- A closed port ------------------------------------------------------------

struct ClosedCallCase {
    const char* name;
    std::function<int(PosixSerialPort&)> call;
};
void PrintTo(const ClosedCallCase& c, std::ostream* os) { *os << c.name; }

class ClosedPort : public PosixSerialPortTest, public ::testing::WithParamInterface<ClosedCallCase> {};

TEST_P(ClosedPort, EveryCallFails) {
    const ClosedCallCase& c = GetParam();
    EXPECT_LT(c.call(port), 0) << "never opened";
    EXPECT_EQ(port.errorText(), "the port is not open");

    openPort();
    port.close();
    port.close();  // again: nothing happens
    EXPECT_FALSE(port.isOpen());
    EXPECT_LT(c.call(port), 0) << "closed";
    EXPECT_EQ(port.errorText(), "the port is not open");
}

INSTANTIATE_TEST_SUITE_P(
    Table, ClosedPort,
    ::testing::Values(ClosedCallCase{"BytesWaiting", [](PosixSerialPort& p) { return p.bytesWaiting(); }},
                      ClosedCallCase{"Read", readSome}, ClosedCallCase{"Write", writeFrame},
                      ClosedCallCase{"FlushInput", [](PosixSerialPort& p) { return p.flushInput(); }},
                      ClosedCallCase{"FlushOutput", [](PosixSerialPort& p) { return p.flushOutput(); }},
                      ClosedCallCase{"Drain", [](PosixSerialPort& p) { return p.drain(100); }}),
    [](const ::testing::TestParamInfo<ClosedCallCase>& info) { return std::string(info.param.name); });

TEST_F(PosixSerialPortTest, OpeningAgainClosesTheFirstAndTheDestructorCloses) {
    openPort();
    openPort();  // its own lock released first, so not "in use"
    {
        PosixSerialPort scoped;
        port.close();
        ASSERT_EQ(scoped.open(pty.path), 0) << scoped.errorText();
    }
    EXPECT_EQ(port.open(pty.path), 0) << "the destructor left it locked: " << port.errorText();
}

}  // namespace
}  // namespace vx
