#pragma once
// What wakes a program without a window: its tick, a signal that ends it, and
// a capture asked for by a line on standard input or by SIGUSR1. The signals
// are blocked and read from a descriptor, so they never interrupt a step of
// the session; they wait for the next wake-up.
#include <string>
#include <vector>

namespace vx {

struct Wakeup {
    bool tick = false;
    bool stop = false;  // SIGINT, SIGTERM or SIGHUP
    int captures = 0;   // SIGUSR1 received
    std::vector<std::string> lines;  // whole lines of standard input, without their line ends
    bool inputEnded = false;  // standard input has ended: told once
};

class Wakeups {
public:
    Wakeups() = default;
    Wakeups(const Wakeups&) = delete;
    Wakeups& operator=(const Wakeups&) = delete;
    ~Wakeups();

    // Takes the signals over and starts the tick. False with the system's reason.
    bool open(int tickMs, std::string& error);
    // Waits for the next wake-up.
    Wakeup wait();

private:
    void readSignals(Wakeup& wakeup);
    void readInput(Wakeup& wakeup);

    int timer_ = -1;
    int signals_ = -1;
    // Standard input has not ended. /dev/null is no input: a run that takes
    // its captures by signal alone is not ended by it.
    bool inputOpen_ = true;
    std::string partialLine_;
};

}  // namespace vx
