#pragma once
// The meter model behind a fake port, stepped a tick at a time: what the
// model sends up to a tick waits in the port, what the session wrote reaches
// the model after it.
#include <cstdint>
#include <vector>

#include "link/frame.h"
#include "meter_sim.h"
#include "tests/support/fake_serial.h"

namespace vx::test {

inline constexpr int64_t kTickMs = 100;

class ModelLine {
public:
    ModelLine(const sim::SimOptions& options, FakeSerial& port) : meter(options), port_(port) {}

    void beforeTick(int64_t nowMs) {
        now_ = nowMs;
        meter.advanceTo(nowMs);
        const std::vector<uint8_t> bytes = meter.takeOutput();
        if (connected) port_.feed(bytes);
    }
    void afterTick() {
        for (const auto& frame : port_.writes) {
            meter.receive(frame.data(), frame.size(), now_);
            heard.insert(heard.end(), frame.begin(), frame.end());
        }
        port_.writes.clear();
    }
    // A key pressed on the meter itself.
    void press(uint8_t code) {
        uint8_t frame[kCommandFrameLength] = {kStartByte, code, 0};
        frame[2] = check_byte(frame, 2);
        meter.receive(frame, sizeof frame, now_);
    }
    // The command codes the meter heard from the session, in order.
    std::vector<uint8_t> codesHeard() const {
        std::vector<uint8_t> codes;
        for (size_t p = 1; p < heard.size(); p += kCommandFrameLength) codes.push_back(heard[p]);
        return codes;
    }

    sim::MeterSim meter;
    // A pulled cable: the meter's frames no longer reach the port.
    bool connected = true;
    std::vector<uint8_t> heard;

private:
    FakeSerial& port_;
    int64_t now_ = 0;
};

}  // namespace vx::test
