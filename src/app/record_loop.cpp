/*
 * Feeds a recorder from a blocking wait. Each wake-up's captures, lines, end of input and tick are
 * handed over in that order, until the recorder has finished or a stop arrives.
 */
#include "app/record_loop.h"

#include <chrono>

namespace vx {

int run_record_loop(Recorder& recorder, Wakeups& wakeups) {
    const auto start = std::chrono::steady_clock::now();
    while (!recorder.finished()) {
        Wakeup wakeup = wakeups.wait();
        if (wakeup.stop) {
            recorder.stop();
            break;
        }
        for (int i = 0; i < wakeup.captures; ++i) recorder.capture();
        for (std::string& line : wakeup.lines) recorder.captureLine(std::move(line));
        if (wakeup.inputEnded) recorder.inputEnded();
        if (!wakeup.tick) continue;
        // Steady time since the loop began, so setting the host's clock does not disturb it.
        const auto elapsed = std::chrono::steady_clock::now() - start;
        recorder.tick(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
    }
    return recorder.exitStatus();
}

}  // namespace vx
