#include "app/monitor_program.h"

#include <cstdio>
#include <QApplication>
#include <QFile>
#include <QWidget>
#include <memory>

#include "desktop/data_file_window.h"
#include "desktop/desktop_launcher.h"
#include "desktop/image_files.h"
#include "desktop/monitor_ui.h"
#include "desktop/orderly_end.h"
#include "posix/local_clock.h"
#include "posix/system_port_finder.h"
#include "posix/system_time_zone.h"
#include "posix/system_trend_clock.h"
#include "session/session.h"
#include "window/window_presenter.h"
#include "window/window_run.h"

namespace vx {

int run_monitor_program(SerialPort& port, DataFiles& files, const std::string& titleNote) {
    SystemTrendClock trendClock;
    SystemTimeZone zone;
    DesktopLauncher launcher;
    MonitorUi ui(standard_image_folders(), files, trendClock, zone, launcher);
    LocalClock clock;
    // Large: a file's samples live in it.
    auto session = std::make_unique<Session>(SessionServices{port, clock, files});
    WindowPresenter presenter(*session, ui, files, launcher);
    presenter.setDataViewer(&ui.trend());
    presenter.setTitleNote(titleNote);
    session->addObserver(ui.observer());
    SystemPortFinder finder([](const std::string& line) { std::fprintf(stderr, "vx350-monitor: %s\n", line.c_str()); });
    OrderlyEnd orderlyEnd([&ui] {
        QWidget* window = ui.window();
        if (window) window->close();
        return window != nullptr;
    });

    const int status = run_window(*session, presenter, ui, finder);
    if (!session->linkLoss().empty())
        std::fprintf(stderr, "vx350-monitor: the link to the meter was lost: %s\n", session->linkLoss().c_str());
    if (session->portOpening() == PortOpening::Failed)
        std::fprintf(stderr, "vx350-monitor: cannot open %s\n", port.errorText().c_str());
    return status < 0 ? 255 : status;
}

int run_file_viewer(DataFiles& files, const std::string& path) {
    SystemTimeZone zone;
    DesktopLauncher launcher;
    // Deletes itself when closed, which ends the program.
    if (!open_data_file_window(QFile::decodeName(path.c_str()), files, zone, launcher, nullptr)) return 1;
    return QApplication::exec();
}

}  // namespace vx
