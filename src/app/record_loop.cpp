#include "app/record_loop.h"

#include <chrono>

namespace vx {

int run_record_loop(Recorder& recorder, Wakeups& wakeups) {
    const auto start = std::chrono::steady_clock::now();
    while (!recorder.finished()) {
        const Wakeup wakeup = wakeups.wait();
        if (wakeup.stop) {
            recorder.stop();
            break;
        }
        for (int i = 0; i < wakeup.captures; ++i) recorder.capture();
        if (!wakeup.tick) continue;
        const auto elapsed = std::chrono::steady_clock::now() - start;
        recorder.tick(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
    }
    return recorder.exitStatus();
}

}  // namespace vx
