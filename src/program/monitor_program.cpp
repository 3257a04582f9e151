/*
 * Builds the window, the session and the services it works with, runs the window to its end and
 * turns the result into an exit status. A lost link or a port that failed to open is told on
 * standard error after the run, from what the session and the port still hold.
 */
#include "program/monitor_program.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <QWidget>
#include <memory>

#include "platform/local_clock.h"
#include "platform/meter_port_finder.h"
#include "platform/qt/desktop_launcher.h"
#include "platform/qt/image_files.h"
#include "platform/qt/orderly_end.h"
#include "platform/sysfs_port_list.h"
#include "platform/qt/qt_ui.h"
#include "session/session.h"
#include "session/window_settings.h"

namespace vx {
namespace {

// The popup says what to check; a terminal also gets the system's reason.
void report_open_failure(const std::string& device, const std::string& reason) {
    // errno matters only after access has failed, so its test comes second; a device that does not
    // exist gives ENOENT and no hint about the group.
    std::fprintf(stderr, "vx350-monitor: cannot open %s: %s\n", device.c_str(), reason.c_str());
    if (access(device.c_str(), R_OK | W_OK) != 0 && errno == EACCES)
        std::fprintf(stderr,
                     "vx350-monitor: serial ports belong to the dialout group: "
                     "sudo usermod -aG dialout $USER, then log in again\n");
}

}  // namespace

int run_monitor_program(SerialPort& port, DataFiles& files) {
    QtUi ui(standard_image_folders());
    LocalClock clock;
    DesktopLauncher launcher;
    WindowRunSettings settings(ui);
    // Large: a file's samples live in it.
    auto session = std::make_unique<Session>(SessionServices{ui, port, clock, files, launcher, settings});
    MeterPortFinder finder([] { return sysfs_listed_ports(); });
    // Declared after ui, so it is destroyed first and its reference to ui stays valid. The
    // callback returns false when there is no window to close.
    OrderlyEnd orderlyEnd([&ui] {
        QWidget* window = ui.window();
        if (window) window->close();
        return window != nullptr;
    });

    const int status = run_window(*session, ui, finder);
    if (!session->linkLoss().empty())
        std::fprintf(stderr, "vx350-monitor: the link to the meter was lost: %s\n", session->linkLoss().c_str());
    if (session->portOpening() == PortOpening::Failed) report_open_failure(finder.found(), port.errorText());
    // The system keeps only the low eight bits of an exit status, so -256 would read as success;
    // every negative status becomes 255 instead.
    return status < 0 ? 255 : status;
}

}  // namespace vx
