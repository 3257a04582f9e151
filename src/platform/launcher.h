#pragma once
#include <string>
#include <vector>

namespace vx {

class Launcher {
public:
    virtual ~Launcher() = default;
    // The spreadsheet program and the arguments that go before the file; false when none.
    virtual bool findSpreadsheet(std::string& program, std::vector<std::string>& leadingArgs) = 0;
    // Starts the program detached, each argument separate, no shell; 0 when started.
    virtual int launch(const std::string& program, const std::vector<std::string>& args) = 0;
};

}  // namespace vx
