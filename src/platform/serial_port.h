#pragma once
// What the monitor needs of the serial-port library. Every operation reports
// failure by a negative result, never by a dialog of its own.
#include <cstdint>
#include <string>

namespace vx {

class SerialPort {
public:
    virtual ~SerialPort() = default;
    virtual int OpenComConfig(int port, const std::string& deviceName, long baudRate, int parity,
                              int dataBits, int stopBits, int inputQueueSize, int outputQueueSize) = 0;
    virtual int SetXMode(int port, int mode) = 0;
    virtual int SetCTSMode(int port, int mode) = 0;
    virtual int SetComTime(int port, double timeoutSeconds) = 0;
    virtual int ComWrt(int port, const uint8_t* bytes, int count) = 0;
    virtual int GetInQLen(int port) = 0;
    virtual int ComRdByte(int port) = 0;
    virtual int FlushInQ(int port) = 0;
    virtual int FlushOutQ(int port) = 0;
    virtual int CloseCom(int port) = 0;
    // Waits until queued bytes have left, at most timeoutMs; negative on failure.
    virtual int WaitOutQEmpty(int port, int timeoutMs) = 0;
    // The system's reason for the last failure, for the user.
    virtual std::string errorText() const = 0;
};

}  // namespace vx
