#include "posix/terminal_console.h"

#include <unistd.h>

#include <cstdio>

namespace vx {
namespace {

// Often enough to follow the readings, seldom enough to leave them readable.
constexpr auto kTerminalRefresh = std::chrono::milliseconds(500);
// A log gets a line now and then, not one per reading.
constexpr auto kPlainLineEvery = std::chrono::seconds(5);
constexpr const char* kClearLine = "\r\033[K";

}  // namespace

TerminalConsole::TerminalConsole(std::string programName, bool quiet)
    : programName_(std::move(programName)), quiet_(quiet), terminal_(isatty(STDERR_FILENO) == 1) {}

TerminalConsole::~TerminalConsole() {
    if (statusShown_) std::fputs("\n", stderr);
}

void TerminalConsole::error(std::string_view line) { say(line); }

void TerminalConsole::note(std::string_view line) {
    if (!quiet_) say(line);
}

void TerminalConsole::status(std::string_view line) {
    if (quiet_) return;
    const auto now = Clock::now();
    const auto every = terminal_ ? Clock::duration(kTerminalRefresh) : Clock::duration(kPlainLineEvery);
    if (lastStatus_ != Clock::time_point{} && now - lastStatus_ < every) return;
    lastStatus_ = now;
    const std::string text(line);
    if (terminal_) {
        std::fprintf(stderr, "%s%s", kClearLine, text.c_str());
        statusShown_ = true;
    } else {
        std::fprintf(stderr, "%s\n", text.c_str());
    }
}

// The status line gives way, and comes back at the next status.
void TerminalConsole::clearStatus() {
    if (!statusShown_) return;
    std::fputs(kClearLine, stderr);
    statusShown_ = false;
    lastStatus_ = {};
}

void TerminalConsole::say(std::string_view line) {
    clearStatus();
    const std::string text(line);
    std::fprintf(stderr, "%s: %s\n", programName_.c_str(), text.c_str());
}

}  // namespace vx
