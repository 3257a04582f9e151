#pragma once
// Opens data files in the desktop's spreadsheet program.
#include <QProcess>
#include <string>
#include <vector>

#include "window/launcher.h"

namespace vx {

class DesktopLauncher : public Launcher {
public:
    // Programs are looked for in `searchPath`, or in PATH when it is empty.
    explicit DesktopLauncher(std::vector<std::string> searchPath = {});
    ~DesktopLauncher() override;

    // Asks the desktop, once, for its application for text/csv, in the
    // background: its answer is kept when it comes. The question runs a
    // dozen small programs, so a window asks once it shows, not while it is
    // made.
    void askDesktop();

    // The desktop's default application for text/csv once the desktop has
    // named one, else the first of libreoffice --calc, localc and gnumeric
    // that is installed. The desktop is asked now if it was not yet.
    bool findSpreadsheet(std::string& program, std::vector<std::string>& leadingArgs) override;
    // Detached, each argument passed as it is: no shell sees the file name.
    bool launch(const std::string& program, const std::vector<std::string>& args, std::string& error) override;
    // The desktop has answered, or there is no desktop to ask.
    bool desktopAnswered() const { return csvDefault_ == CsvDefault::Named || csvDefault_ == CsvDefault::None; }

private:
    enum class CsvDefault { NotAsked, Asked, Named, None };

    std::string findProgram(const char* name) const;

    std::vector<std::string> searchPath_;
    QProcess query_;
    CsvDefault csvDefault_ = CsvDefault::NotAsked;
};

}  // namespace vx
