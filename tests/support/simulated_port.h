#pragma once
// The simulated meter as the monitor's serial port, on a clock the caller
// moves: what the meter sends waits in the input queue, what the monitor
// writes reaches the meter at once.
#include <deque>

#include "meter_sim.h"
#include "link/serial_port.h"

namespace vx::test {

class SimulatedPort : public SerialPort {
public:
    explicit SimulatedPort(const sim::SimOptions& options) : meter_(options) { advance(0); }

    void advance(int64_t ms) {
        now_ += ms;
        meter_.advanceTo(now_);
        const auto out = meter_.takeOutput();
        input_.insert(input_.end(), out.begin(), out.end());
    }

    int open(const std::string&) override { return 0; }
    int write(const uint8_t* bytes, int count) override {
        meter_.receive(bytes, static_cast<size_t>(count), now_);
        return count;
    }
    int bytesWaiting() override { return static_cast<int>(input_.size()); }
    int read(uint8_t* into, int count) override {
        int got = 0;
        for (; got < count && !input_.empty(); ++got) {
            into[got] = input_.front();
            input_.pop_front();
        }
        return got;
    }
    int flushInput() override {
        input_.clear();
        return 0;
    }
    int flushOutput() override { return 0; }
    int drain(int) override { return 0; }
    void close() override {}
    std::string errorText() const override { return {}; }

private:
    sim::MeterSim meter_;
    int64_t now_ = 0;
    std::deque<uint8_t> input_;
};

}  // namespace vx::test
