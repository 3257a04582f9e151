/*
 * Drives a MeterSim on a clock of its own and sorts the output into stamped frames for tests to
 * query. Each step or key press is followed by collect(), which takes the simulator's output at
 * once, so a frame carries the millisecond in which it was sent.
 */
#pragma once
// Steps the simulated meter millisecond by millisecond and keeps what it sent.
#include <cstdint>
#include <vector>

#include "link/frame.h"
#include "meter_sim.h"

namespace vx::sim::test {

struct SentFrame {
    int64_t atMs;
    uint8_t type, d1, d2;
    bool checkOk;
    // d1 is the high byte: 0xFF and 0xFB give 0xFFFB, which the cast turns into -5.
    int16_t reading() const { return static_cast<int16_t>(d1 << 8 | d2); }
};

class SimRun {
public:
    explicit SimRun(const SimOptions& options = {}) : sim(options) { sim.advanceTo(0), collect(); }

    // One millisecond at a time, since a single jump would stamp the output of the whole span with
    // its last moment. A time already reached does nothing.
    void until(int64_t ms) {
        while (now < ms) sim.advanceTo(++now), collect();
    }
    void press(uint8_t code) {
        uint8_t frame[3] = {kStartByte, code, 0};
        frame[2] = check_byte(frame, 2);
        sim.receive(frame, 3, now);
        collect();
    }
    std::vector<SentFrame> ofType(bool status, int64_t fromMs = 0) const {
        std::vector<SentFrame> out;
        for (const auto& f : frames)
            if ((f.type == FRAME_STATUS) == status && f.atMs >= fromMs) out.push_back(f);
        return out;
    }
    std::vector<SentFrame> statuses(int64_t fromMs = 0) const { return ofType(true, fromMs); }
    std::vector<SentFrame> readings(int64_t fromMs = 0) const { return ofType(false, fromMs); }

    MeterSim sim;
    int64_t now = 0;
    std::vector<SentFrame> frames;  // from output made of whole frames only
    std::vector<std::pair<int64_t, std::vector<uint8_t>>> chunks;  // raw, as sent

private:
    // Cuts the output by length without looking for a start byte; a tail shorter than a frame is
    // kept in chunks but not in frames. The fifth byte is compared with the check computed over
    // the first four.
    void collect() {
        auto out = sim.takeOutput();
        if (out.empty()) return;
        chunks.emplace_back(now, out);
        for (size_t p = 0; p + kMeterFrameLength <= out.size(); p += kMeterFrameLength)
            frames.push_back({now, out[p + 1], out[p + 2], out[p + 3],
                              check_byte(&out[p], 4) == out[p + 4]});
    }
};

inline uint8_t modeBits(uint8_t flags) { return flags >> STATUS_MODE_SHIFT; }

}  // namespace vx::sim::test
