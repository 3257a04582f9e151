/*
 * Answers or refuses what it can before QApplication exists, then runs the file viewer or the
 * monitor, the latter on a simulated meter if asked for.
 */
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/display_check.h"
#include "desktop/font_warmup.h"

#include "posix/demo_meter.h"
#include "posix/posix_serial_port.h"
#include "posix/posix_data_files.h"
#include "window/monitor_command_line.h"
#include "app/monitor_program.h"

int main(int argc, char** argv) {
    // Before the toolkit starts: without a display it would abort.
    if (const auto status = vx::answer_without_window(argc, argv)) return *status;
    if (const std::string problem = vx::display_problem(argc, argv); !problem.empty()) {
        std::fprintf(stderr, "vx350-monitor: %s\n", problem.c_str());
        return 1;
    }
    const vx::MonitorCommandLine line = vx::monitor_command_line(argc, argv);
    vx::FontWarmup fonts;
    QApplication app(argc, argv);
    fonts.wait();
    vx::PosixDataFiles files;
    // A file to view goes before the demo: no meter is started for it.
    if (!line.viewFile.empty()) return vx::run_file_viewer(files, line.viewFile);
    // Declared before the port, so the simulated meter is still there when the port is destroyed.
    vx::DemoMeter demo;
    if (line.demo) {
        std::string error;
        if (!demo.start(error)) {
            std::fprintf(stderr, "vx350-monitor: %s\n", error.c_str());
            return 1;
        }
        // Set before the monitor runs; the 1 replaces a value already in the environment.
        setenv("VX350_PORT", demo.port().c_str(), 1);
        std::fprintf(stderr, "vx350-monitor: demo: the simulated meter runs on %s\n", demo.port().c_str());
    }
    vx::PosixSerialPort port;
    return vx::run_monitor_program(
        port, files, {line.demo ? " — demo: simulated meter" : "", line.station, line.publishing});
}
