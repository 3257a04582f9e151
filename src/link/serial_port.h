#pragma once
// The serial port as the tick uses it: open with the meter's settings, ask how
// many bytes wait, read them, write a command frame, flush, drain, close.
// Nothing blocks for long and nothing calls back: the tick polls. Every
// operation reports failure by a negative result, never by a dialog of its
// own; errorText() then holds the reason for the user.
#include <cstdint>
#include <string>

namespace vx {

class SerialPort {
public:
    virtual ~SerialPort() = default;
    // Opens the device for this program alone at the meter's line, 19200 baud
    // 8N1 without handshake, and discards what arrived before. 0 when open;
    // negative otherwise.
    virtual int open(const std::string& devicePath) = 0;
    // The number of received bytes waiting, 0 or more; negative on failure,
    // including a device that went away.
    virtual int bytesWaiting() = 0;
    // Reads at most count waiting bytes into `into` without waiting for more:
    // the number read, 0 or more; negative on failure.
    virtual int read(uint8_t* into, int count) = 0;
    // Queues count bytes for sending, in order: count, or negative on failure.
    virtual int write(const uint8_t* bytes, int count) = 0;
    // Discards the received bytes not yet read / the bytes not yet sent.
    virtual int flushInput() = 0;
    virtual int flushOutput() = 0;
    // Waits until the bytes written have left, at most timeoutMs; negative on
    // failure or when the time ran out.
    virtual int drain(int timeoutMs) = 0;
    // Closes the port and leaves it free for other programs. Closing a closed
    // port does nothing.
    virtual void close() = 0;
    // The reason of the last failure, for the user.
    virtual std::string errorText() const = 0;
};

}  // namespace vx
