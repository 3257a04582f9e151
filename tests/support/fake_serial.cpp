#include "tests/support/fake_serial.h"

namespace vx::test {

bool FakeSerial::fails(const char* operation) {
    if (log_) log_->add(operation);
    return failing_.count(operation) > 0;
}

int FakeSerial::OpenComConfig(int port, const std::string& deviceName, long baudRate, int par,
                              int bits, int stops, int inputQueueSize, int outputQueueSize) {
    if (fails("OpenComConfig")) return -1;
    openedPort = port, openedDevice = deviceName, baud = baudRate, parity = par;
    dataBits = bits, stopBits = stops, inQueue = inputQueueSize, outQueue = outputQueueSize;
    open = true;
    return 0;
}

int FakeSerial::SetXMode(int, int mode) {
    if (fails("SetXMode")) return -1;
    xMode = mode;
    return 0;
}

int FakeSerial::SetCTSMode(int, int mode) {
    if (fails("SetCTSMode")) return -1;
    ctsMode = mode;
    return 0;
}

int FakeSerial::SetComTime(int, double seconds) {
    if (fails("SetComTime")) return -1;
    timeout = seconds;
    return 0;
}

int FakeSerial::ComWrt(int, const uint8_t* bytes, int count) {
    if (fails("ComWrt")) return -1;
    writes.emplace_back(bytes, bytes + count);
    return count;
}

int FakeSerial::GetInQLen(int) {
    if (fails("GetInQLen")) return -1;
    return static_cast<int>(input.size());
}

int FakeSerial::ComRdByte(int) {
    if (readsBeforeFailure_ == 0) return -1;
    if (fails("ComRdByte")) return -1;
    if (readsBeforeFailure_ > 0) --readsBeforeFailure_;
    if (input.empty()) return -1;
    int byte = input.front();
    input.pop_front();
    ++bytesRead;
    return byte;
}

int FakeSerial::FlushInQ(int) {
    if (fails("FlushInQ")) return -1;
    flushedIn += static_cast<int>(input.size());
    input.clear();
    return 0;
}

int FakeSerial::FlushOutQ(int) { return fails("FlushOutQ") ? -1 : 0; }

int FakeSerial::CloseCom(int) {
    if (fails("CloseCom")) return -1;
    open = false;
    return 0;
}

int FakeSerial::WaitOutQEmpty(int, int) { return fails("WaitOutQEmpty") ? -1 : 0; }

std::vector<uint8_t> FakeSerial::written() const {
    std::vector<uint8_t> all;
    for (const auto& w : writes) all.insert(all.end(), w.begin(), w.end());
    return all;
}

}  // namespace vx::test
