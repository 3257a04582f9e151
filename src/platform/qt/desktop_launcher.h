#pragma once
// Opens data files in the desktop's spreadsheet program.
#include <string>
#include <vector>

#include "platform/launcher.h"

namespace vx {

class DesktopLauncher : public Launcher {
public:
    // Programs are looked for in `searchPath`, or in PATH when it is empty.
    explicit DesktopLauncher(std::vector<std::string> searchPath = {});

    // The desktop's default application for text/csv, else the first of
    // libreoffice --calc, localc and gnumeric that is installed.
    bool findSpreadsheet(std::string& program, std::vector<std::string>& leadingArgs) override;
    // Detached, each argument passed as it is: no shell sees the file name.
    int launch(const std::string& program, const std::vector<std::string>& args) override;

private:
    std::string findProgram(const char* name) const;
    bool desktopHasCsvApplication() const;

    std::vector<std::string> searchPath_;
};

}  // namespace vx
