#pragma once
#include <string>

#include "record/data_files.h"
#include "link/serial_port.h"
#include "publish/publish_options.h"

namespace vx {

// What the command line gives a run of the window, over its settings.
struct MonitorRunOptions {
    std::string titleNote;  // after the window's title
    std::string station;    // empty: the settings', else the host's
    PublishOptions publishing;  // empty URL: the settings'
};

// A whole run of the monitor on the real window, port finder, clock and
// launcher, with the given port and data files. Returns the process's exit
// status: 255 when the meter's port cannot be found or opened.
int run_monitor_program(SerialPort& port, DataFiles& files, const MonitorRunOptions& options = {});

// The viewer alone on a recorded data file, until its window is closed: 1
// when the file does not open.
int run_file_viewer(DataFiles& files, const std::string& path);

}  // namespace vx
