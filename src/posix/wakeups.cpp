#include "posix/wakeups.h"

#include <poll.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>

namespace vx {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
// A part ID is a short text; the rest of a longer line is left out.
constexpr size_t kLineMax = 256;

sigset_t handled_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kStopSignals) sigaddset(&set, signal);
    sigaddset(&set, SIGUSR1);
    return set;
}

std::string reason(const char* step) { return std::string(step) + ": " + std::strerror(errno); }

}  // namespace

Wakeups::~Wakeups() {
    if (timer_ >= 0) ::close(timer_);
    if (signals_ >= 0) ::close(signals_);
}

bool Wakeups::open(int tickMs, std::string& error) {
    const sigset_t set = handled_signals();
    if (sigprocmask(SIG_BLOCK, &set, nullptr) != 0) return error = reason("cannot block the signals"), false;
    signals_ = signalfd(-1, &set, SFD_CLOEXEC);
    if (signals_ < 0) return error = reason("cannot take the signals"), false;
    // Standard output may be a pipe whose reader has gone; standard input may
    // be a terminal the program is in the background of: neither ends the run.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGTTIN, SIG_IGN);

    struct stat input{};
    if (fstat(STDIN_FILENO, &input) != 0 || (S_ISCHR(input.st_mode) && !isatty(STDIN_FILENO))) inputOpen_ = false;

    timer_ = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
    if (timer_ < 0) return error = reason("cannot make the tick's timer"), false;
    itimerspec every{};
    every.it_interval.tv_sec = tickMs / 1000;
    every.it_interval.tv_nsec = static_cast<long>(tickMs % 1000) * 1000000L;
    every.it_value = every.it_interval;
    if (timerfd_settime(timer_, 0, &every, nullptr) != 0) return error = reason("cannot start the tick"), false;
    return true;
}

Wakeup Wakeups::wait() {
    Wakeup wakeup;
    pollfd fds[] = {{timer_, POLLIN, 0}, {signals_, POLLIN, 0}, {inputOpen_ ? STDIN_FILENO : -1, POLLIN, 0}};
    if (poll(fds, 3, -1) < 0) return wakeup;  // interrupted: nothing happened
    if (fds[0].revents & POLLIN) {
        uint64_t expirations = 0;
        // Ticks that were missed are not made up, as a window's timer does not.
        wakeup.tick = ::read(timer_, &expirations, sizeof expirations) == sizeof expirations;
    }
    if (fds[1].revents & POLLIN) readSignals(wakeup);
    if (fds[2].revents) readInput(wakeup);
    return wakeup;
}

void Wakeups::readSignals(Wakeup& wakeup) {
    signalfd_siginfo info;
    while (::read(signals_, &info, sizeof info) == sizeof info) {
        if (info.ssi_signo == SIGUSR1) ++wakeup.captures;
        else wakeup.stop = true;
        pollfd more{signals_, POLLIN, 0};
        if (poll(&more, 1, 0) != 1) break;
    }
}

// A line each, without its CR LF or LF; a last line without its line end
// counts once the input ends. The end, or a terminal the program may not
// read from, ends the captures by line.
void Wakeups::readInput(Wakeup& wakeup) {
    char bytes[4096];
    const ssize_t got = ::read(STDIN_FILENO, bytes, sizeof bytes);
    if (got < 0 && errno == EINTR) return;
    if (got <= 0) {
        inputOpen_ = false;
        wakeup.inputEnded = true;
        if (!partialLine_.empty()) wakeup.lines.push_back(std::move(partialLine_));
        partialLine_.clear();
        return;
    }
    for (ssize_t i = 0; i < got; ++i) {
        if (bytes[i] != '\n') {
            if (partialLine_.size() < kLineMax) partialLine_ += bytes[i];
            continue;
        }
        if (!partialLine_.empty() && partialLine_.back() == '\r') partialLine_.pop_back();
        wakeup.lines.push_back(std::move(partialLine_));
        partialLine_.clear();
    }
}

}  // namespace vx
