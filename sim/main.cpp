// vx350-sim: plays the meter on a pseudo-terminal until it is stopped.
#include <poll.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "command_log.h"
#include "meter_sim.h"
#include "pty_link.h"
#include "sim_options.h"

namespace {

// Set by the signal handler and tested by the loop in run; this type can be written whole from
// inside a handler.
volatile std::sig_atomic_t stopRequested = 0;

void requestStop(int) { stopRequested = 1; }

void catchStopSignals() {
    struct sigaction sa{};
    sa.sa_handler = requestStop;  // no SA_RESTART: the wait returns at once
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    // Writing the log to a pipe whose reader has gone then fails with an error instead of killing
    // the process before the link is removed.
    std::signal(SIGPIPE, SIG_IGN);
}

// Short enough that no frame is noticeably late, long enough to cost nothing.
constexpr int kWakeMs = 10;

int run(vx::sim::MeterSim& sim, vx::sim::PtyLink& link, std::FILE* log) {
    auto start = std::chrono::steady_clock::now();
    while (!stopRequested) {
        pollfd wait{link.fd(), POLLIN, 0};
        // The result is not needed: after a timeout or a signal the read below finds nothing and
        // the model is still stepped.
        poll(&wait, 1, kWakeMs);
        auto elapsed = std::chrono::steady_clock::now() - start;
        // One time serves the whole round, so commands read together carry the same stamp.
        auto now = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
        uint8_t bytes[256];
        long n;
        while ((n = link.read(bytes, sizeof bytes)) > 0) sim.receive(bytes, static_cast<size_t>(n), now);
        // Zero only ends the inner loop because nothing waits; a negative count is a real failure
        // and ends the run.
        if (n < 0) {
            std::fprintf(stderr, "vx350-sim: reading from the terminal failed: %s\n", std::strerror(errno));
            return 1;
        }
        // Needed in rounds without input too, as otherwise only receive would move the model's
        // clock.
        sim.advanceTo(now);
        for (const auto& command : sim.takeCommands())
            std::fprintf(log, "%s\n", vx::sim::commandLogLine(command).c_str());
        std::fflush(log);
        link.write(sim.takeOutput());
        if (sim.vanished()) {
            std::fprintf(stderr, "vx350-sim: vanished at %.1f s\n", static_cast<double>(now) / 1000.0);
            return 0;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    vx::sim::SimOptions options;
    std::string error;
    if (!vx::sim::parseSimOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
        std::fprintf(stderr, "vx350-sim: %s\n%s", error.c_str(), vx::sim::simUsage().c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(vx::sim::simUsage().c_str(), stdout);
        return 0;
    }
    std::FILE* log = stdout;
    // Opened before the link is made, so a bad log path leaves no symbolic link behind.
    if (!options.logPath.empty() && !(log = std::fopen(options.logPath.c_str(), "w"))) {
        std::fprintf(stderr, "vx350-sim: cannot write the log %s: %s\n", options.logPath.c_str(),
                     std::strerror(errno));
        return 2;
    }
    // Comes before the link exists, so a stop signal ends the loop in run and the link is still
    // removed by close.
    catchStopSignals();
    vx::sim::PtyLink link;
    if (!link.open(options.linkPath, error)) {
        std::fprintf(stderr, "vx350-sim: %s\n", error.c_str());
        return 1;
    }
    std::fprintf(stderr, "vx350-sim: meter on %s, linked at %s\n", link.deviceName().c_str(),
                 options.linkPath.c_str());
    vx::sim::MeterSim sim(options);
    int status = run(sim, link, log);
    link.close();
    if (log != stdout) std::fclose(log);
    return status;
}
