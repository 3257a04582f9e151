/*
 * Plays a serial port from an input queue that tests fill, and keeps what is written as separate
 * chunks. The port's operations first go through `fails`, which logs the name before looking it
 * up, so a failing operation still shows in the log. A forced failure returns -1 and leaves queue
 * and records as they were; `close` only logs there and then closes regardless.
 */
#include "tests/support/fake_serial.h"

namespace vx::test {

bool FakeSerial::fails(const char* operation) {
    if (log_) log_->add(operation);
    return failing_.count(operation) > 0;
}

int FakeSerial::open(const std::string& device) {
    if (fails("open")) return -1;
    openedDevice = device;
    isOpen = true;
    return 0;
}

int FakeSerial::write(const uint8_t* bytes, int count) {
    if (fails("write")) return -1;
    writes.emplace_back(bytes, bytes + count);
    return count;
}

int FakeSerial::bytesWaiting() {
    if (fails("bytesWaiting")) return -1;
    return static_cast<int>(input.size());
}

int FakeSerial::read(uint8_t* into, int count) {
    if (fails("read")) return -1;
    int got = 0;
    while (got < count && !input.empty()) {
        // The budget counts bytes across calls, and a negative one sets no limit. With 3 left and
        // 5 queued, a read of 5 takes three bytes, then returns -1, and those three are gone from
        // the queue.
        if (readsBeforeFailure_ == 0) return -1;
        if (readsBeforeFailure_ > 0) --readsBeforeFailure_;
        into[got++] = input.front();
        input.pop_front();
        ++bytesRead;
    }
    return got;
}

int FakeSerial::flushInput() {
    if (fails("flushInput")) return -1;
    flushedIn += static_cast<int>(input.size());
    input.clear();
    return 0;
}

int FakeSerial::flushOutput() { return fails("flushOutput") ? -1 : 0; }

void FakeSerial::close() {
    fails("close");
    isOpen = false;
}

int FakeSerial::drain(int) { return fails("drain") ? -1 : 0; }

std::vector<uint8_t> FakeSerial::written() const {
    std::vector<uint8_t> all;
    for (const auto& w : writes) all.insert(all.end(), w.begin(), w.end());
    return all;
}

}  // namespace vx::test
