#pragma once
// The console on standard error, which leaves standard output to the data
// stream. Errors and notes are lines after the program's name; the status is,
// on a terminal, one line rewritten in place, elsewhere a plain line every
// few seconds.
#include <chrono>
#include <string>

#include "console/console.h"

namespace vx {

class TerminalConsole : public Console {
public:
    TerminalConsole(std::string programName, bool quiet);
    ~TerminalConsole() override;

    void error(std::string_view line) override;
    void note(std::string_view line) override;
    void status(std::string_view line) override;

private:
    void say(std::string_view line);
    void clearStatus();

    using Clock = std::chrono::steady_clock;
    std::string programName_;
    bool quiet_;
    bool terminal_;
    bool statusShown_ = false;
    Clock::time_point lastStatus_{};
};

}  // namespace vx
