#pragma once
// A serial port with a scripted input queue that records every write and can
// fail any operation on demand.
#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "link/serial_port.h"
#include "tests/support/op_log.h"

namespace vx::test {

class FakeSerial : public SerialPort {
public:
    explicit FakeSerial(OpLog* log = nullptr) : log_(log) {}

    int open(const std::string& device) override;
    int write(const uint8_t* bytes, int count) override;
    int bytesWaiting() override;
    int read(uint8_t* into, int count) override;
    int flushInput() override;
    int flushOutput() override;
    int drain(int timeoutMs) override;
    void close() override;
    std::string errorText() const override { return errorText_; }

    // Scripting
    void feed(const std::vector<uint8_t>& bytes) { input.insert(input.end(), bytes.begin(), bytes.end()); }
    // Operation names as logged: "open", "bytesWaiting", "read", ...
    void failOn(const std::string& operation) { failing_.insert(operation); }
    // A read fails once this many bytes have been read.
    void failAfterReads(int bytes) { readsBeforeFailure_ = bytes; }
    void setErrorText(std::string text) { errorText_ = std::move(text); }

    // Inspection
    std::deque<uint8_t> input;
    std::vector<std::vector<uint8_t>> writes;
    std::string openedDevice;
    bool isOpen = false;
    int flushedIn = 0;   // bytes discarded by flushInput, all together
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
