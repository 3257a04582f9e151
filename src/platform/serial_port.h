#pragma once
// What the monitor needs of a serial port: the calls of a tick that polls.
// Every operation reports failure by a negative result and keeps the system's
// reason for errorText(), never by a dialog of its own.
#include <cstdint>
#include <string>

namespace vx {

enum class Parity { None, Odd, Even };

struct PortSettings {
    long baudRate = 19200;
    int dataBits = 8;
    Parity parity = Parity::None;
    int stopBits = 1;
    int inputQueueBytes = 2048;   // what may wait between two reads
    int outputQueueBytes = 512;
};

class SerialPort {
public:
    virtual ~SerialPort() = default;
    // Opens the device for this program alone, raw, without flow control; 0 when open.
    virtual int open(const std::string& device, const PortSettings& settings) = 0;
    // Bytes handed to the system, or negative.
    virtual int write(const uint8_t* bytes, int count) = 0;
    // Bytes waiting to be read, or negative when the port failed.
    virtual int bytesWaiting() = 0;
    // Reads up to `count` waiting bytes without waiting for more; the number read, or negative.
    virtual int read(uint8_t* into, int count) = 0;
    // Discards what waits to be read / what waits to be sent.
    virtual int flushInput() = 0;
    virtual int flushOutput() = 0;
    // Waits until every byte written has left the port, at most timeoutMs; negative on failure.
    virtual int drain(int timeoutMs) = 0;
    virtual int close() = 0;
    // The system's reason for the last failure, for the user.
    virtual std::string errorText() const = 0;
};

}  // namespace vx
