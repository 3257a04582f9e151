#pragma once
// A serial port with a scripted input queue that records every write and can
// fail any operation on demand.
#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "platform/serial_port.h"
#include "tests/support/op_log.h"

namespace vx::test {

class FakeSerial : public SerialPort {
public:
    explicit FakeSerial(OpLog* log = nullptr) : log_(log) {}

    int OpenComConfig(int port, const std::string& deviceName, long baudRate, int parity, int dataBits,
                      int stopBits, int inputQueueSize, int outputQueueSize) override;
    int SetXMode(int port, int mode) override;
    int SetCTSMode(int port, int mode) override;
    int SetComTime(int port, double timeoutSeconds) override;
    int ComWrt(int port, const uint8_t* bytes, int count) override;
    int GetInQLen(int port) override;
    int ComRdByte(int port) override;
    int FlushInQ(int port) override;
    int FlushOutQ(int port) override;
    int CloseCom(int port) override;
    int WaitOutQEmpty(int port, int timeoutMs) override;
    std::string errorText() const override { return errorText_; }

    // Scripting
    void feed(const std::vector<uint8_t>& bytes) { input.insert(input.end(), bytes.begin(), bytes.end()); }
    // Operation names as logged: "OpenComConfig", "GetInQLen", "ComRdByte", ...
    void failOn(const std::string& operation) { failing_.insert(operation); }
    void failAfterReads(int reads) { readsBeforeFailure_ = reads; }
    void setErrorText(std::string text) { errorText_ = std::move(text); }

    // Inspection
    std::deque<uint8_t> input;
    std::vector<std::vector<uint8_t>> writes;
    std::string openedDevice;
    int openedPort = -1;
    long baud = 0;
    int parity = -1, dataBits = 0, stopBits = 0, inQueue = 0, outQueue = 0;
    int xMode = -1, ctsMode = -1;
    double timeout = 0.0;
    bool open = false;
    int flushedIn = 0;   // bytes discarded by FlushInQ, all together
    int bytesRead = 0;
    // Every byte written, in order.
    std::vector<uint8_t> written() const;

private:
    bool fails(const char* operation);
    OpLog* log_;
    std::set<std::string> failing_;
    int readsBeforeFailure_ = -1;
    std::string errorText_ = "fake failure";
};

}  // namespace vx::test
