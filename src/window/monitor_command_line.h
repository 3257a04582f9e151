#pragma once
// The monitor's command line, read before the toolkit starts: its own
// options, Qt's options passed on, and whether there is a display to open.
#include <optional>
#include <string>
#include <vector>

#include "publish/publish_options.h"

namespace vx {

enum class MonitorStart { Window, Help, Version, WrongUsage, NoDisplay };

// What the environment says about a display.
struct DisplayEnvironment {
    bool x11 = false;      // DISPLAY is set
    bool wayland = false;  // WAYLAND_DISPLAY is set
    std::string platform;  // QT_QPA_PLATFORM
};

struct MonitorCommandLine {
    MonitorStart start = MonitorStart::Window;
    std::string error;  // one line, for WrongUsage and NoDisplay
    std::string viewFile;  // --view FILE: the data file in the viewer, no meter
    bool demo = false;     // --demo: on the simulated meter, started for the run
    std::string station;   // --station NAME; empty: the settings' or the host's
    PublishOptions publishing;  // --publish URL and its files; empty URL: the settings'
};

MonitorCommandLine read_monitor_command_line(const std::vector<std::string>& args,
                                             const DisplayEnvironment& environment);

std::string monitor_usage();
std::string monitor_version();

// The program's own command line, read with the environment's display.
MonitorCommandLine monitor_command_line(int argc, char** argv);

// Answers what needs no window on standard output or standard error: the exit
// status, or nothing when the window is to start.
std::optional<int> answer_without_window(int argc, char** argv);

}  // namespace vx
