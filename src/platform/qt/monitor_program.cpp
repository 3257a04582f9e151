/*
 * Assembles the Qt monitor and runs it to its exit status. The state, window, port, clock, files
 * and launcher are gathered in one Context, which the event handler and run_monitor both work on.
 * The handler is registered before run_monitor starts, so window events have a receiver from the
 * beginning.
 */
#include "platform/qt/monitor_program.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "app/startup.h"
#include "app/window_events.h"
#include "platform/local_clock.h"
#include "platform/meter_port_finder.h"
#include "platform/qt/desktop_launcher.h"
#include "platform/qt/image_files.h"
#include "platform/qt/qt_port_list.h"
#include "platform/qt/qt_ui.h"

namespace vx {
namespace {

// The popup says what to check; a terminal also gets the system's reason.
void report_open_failure(const std::string& device, const std::string& reason) {
    std::fprintf(stderr, "vx350-monitor: cannot open %s: %s\n", device.c_str(), reason.c_str());
    // errno is looked at only after access has failed; a device that is missing gets no advice
    // about groups.
    if (access(device.c_str(), R_OK | W_OK) != 0 && errno == EACCES)
        std::fprintf(stderr,
                     "vx350-monitor: serial ports belong to the dialout group: "
                     "sudo usermod -aG dialout $USER, then log in again\n");
}

}  // namespace

int run_monitor_program(SerialPort& com, DataFiles& files) {
    auto st = std::make_unique<MonitorState>();
    QtUi ui(standard_image_folders());
    LocalClock clock;
    DesktopLauncher launcher;
    Context ctx{*st, ui, com, clock, files, launcher};
    WindowEvents events(ctx);
    ui.setEventHandler(&events);
    MeterPortFinder finder(qt_listed_ports);

    const int status = run_monitor(ctx, finder);
    if (status < 0 && st->RS232Error != 0) report_open_failure(finder.found(), com.errorText());
    // A negative status such as -1 becomes 255, which is -1 in the eight bits of an exit code.
    return status < 0 ? 255 : status;
}

}  // namespace vx
