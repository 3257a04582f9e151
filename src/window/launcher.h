#pragma once
#include <string>
#include <vector>

namespace vx {

class Launcher {
public:
    virtual ~Launcher() = default;
    // The spreadsheet program and the arguments that go before the file; false
    // when none. Answers at once: never waits for the desktop.
    virtual bool findSpreadsheet(std::string& program, std::vector<std::string>& leadingArgs) = 0;
    // Starts the program detached, each argument separate, no shell; false and
    // the system's reason when it cannot be started.
    virtual bool launch(const std::string& program, const std::vector<std::string>& args, std::string& error) = 0;
};

}  // namespace vx
