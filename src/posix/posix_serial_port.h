#pragma once
// The serial port on POSIX termios (Linux, macOS): a non-blocking file
// descriptor in raw mode, held for this program alone by an advisory lock
// (flock, released by the system when the process ends, however it ends) and
// the terminal's exclusive mode (TIOCEXCL, which root bypasses).
#include <string>

#include "link/serial_port.h"

namespace vx {

class PosixSerialPort : public SerialPort {
public:
    PosixSerialPort() = default;
    ~PosixSerialPort() override;
    PosixSerialPort(const PosixSerialPort&) = delete;
    PosixSerialPort& operator=(const PosixSerialPort&) = delete;

    int open(const std::string& devicePath) override;
    int bytesWaiting() override;
    int read(uint8_t* into, int count) override;
    int write(const uint8_t* bytes, int count) override;
    int flushInput() override;
    int flushOutput() override;
    int drain(int timeoutMs) override;
    void close() override;
    std::string errorText() const override { return error_; }

    bool isOpen() const { return fd_ >= 0; }

private:
    int fail(const std::string& reason);  // records "path: reason", returns -1
    int failWithErrno(int error);         // the system's text for error
    bool usable();                        // open, else "the port is not open"
    // A hung-up device (pty master closed, adapter unplugged) shows as
    // POLLHUP/POLLERR/POLLNVAL; true and the reason recorded when it did.
    bool deviceGone();
    void closeDescriptor();

    int fd_ = -1;
    bool exclusive_ = false;  // TIOCEXCL set by this port, cleared again on close
    std::string path_;
    std::string error_;
};

}  // namespace vx
