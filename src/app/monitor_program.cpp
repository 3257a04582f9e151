/*
 * Puts the monitor together and runs it: one session on the serial port, the windows that show it,
 * the results log and, if chosen, the publishing to a broker. The session tells its observers,
 * which are the windows and the publishing, while the capture window calls back into the session.
 * The settings are read at the start, put into session and windows before the window shows, and
 * gathered from them again when it is discarded. The order of the declarations decides what
 * outlives what.
 */
#include "app/monitor_program.h"

#include <cstdio>
#include <QApplication>
#include <QDate>
#include <QFile>
#include <QWidget>
#include <memory>

#include "desktop/chart_windows.h"
#include "desktop/desktop_launcher.h"
#include "desktop/image_files.h"
#include "desktop/monitor_settings.h"
#include "desktop/monitor_ui.h"
#include "desktop/orderly_end.h"
#include "desktop/private_module.h"
#include "desktop/trend_window.h"
#include "publish/publishing.h"
#include "posix/host_station.h"
#include "posix/local_clock.h"
#include "posix/posix_results_log.h"
#include "posix/system_port_finder.h"
#include "posix/system_time_zone.h"
#include "posix/system_trend_clock.h"
#include "session/session.h"
#include "window/window_presenter.h"
#include "window/window_run.h"

namespace vx {
namespace {

// The settings of the last close come back once the window is made, before it shows.
void restore(const MonitorSettings& s, Session& session, MonitorUi& ui) {
    session.setJudgment(s.judgment);
    session.setRecordCycle(s.cycleSeconds);
    session.setTriggerOnly(s.triggerOnly);
    session.setNextPart(s.nextPart);
    ui.trend().setPlace(s.trendPlace);
    ui.captures().setPlace(s.capturesPlace);
    ui.captures().startLot(s.lot);
    const QDate today = QDate::currentDate();
    // setContext gets today's date and returns a line when a calibration is overdue. It is shown
    // as a notice and holds nothing up.
    const std::string overdue = ui.captures().setContext(s.context, {today.year(), today.month(), today.day()});
    if (!overdue.empty()) ui.showNotice("Calibration", overdue);
}

// The windows that were open at the last close open again once the meter's window shows.
void reopen(const MonitorSettings& s, MonitorUi& ui) {
    if (s.trendOpen) ui.trend().open();
    if (s.capturesOpen) ui.captures().open();
}

MonitorSettings gathered(const MonitorSettings& restored, const Session& session, MonitorUi& ui) {
    // Fields not set below, such as the publishing options, keep what was read from the file, so a
    // broker given on the command line does not get into the saved settings.
    MonitorSettings s = restored;  // the station as it was given: the host's name is no choice
    const Judgment& j = session.judgment();
    s.judgment = JudgmentSettings{j.on, j.byPolarity, j.minimum, j.maximum};
    s.cycleSeconds = session.runSettings().cycleSeconds;
    s.triggerOnly = session.runSettings().triggerOnly;
    s.nextPart = session.nextPart();
    s.trendPlace = ui.trend().place();
    s.capturesPlace = ui.captures().place();
    // window() can be null, so it is tested before it is asked whether it is visible.
    s.trendOpen = ui.trend().window() && ui.trend().window()->isVisible();
    s.capturesOpen = ui.captures().isOpen();
    s.lot = ui.captures().lot();
    s.context = ui.captures().context();
    return s;
}

// The command line's choice, else the settings', else the host's name.
std::string station_of(const MonitorRunOptions& options, const MonitorSettings& remembered) {
    if (!options.station.empty()) return options.station;
    return remembered.station.empty() ? host_station() : remembered.station;
}

// A new publishing from its module; null with the reason.
std::unique_ptr<Publishing> loaded_publishing(std::string& error) {
    // The module gives an untyped address, so the cast has to match the entry's real type: no
    // arguments, and a pointer to a new Publishing that the caller owns. When the module or its
    // entry is not found, `error` has the reason.
    auto* entry = reinterpret_cast<Publishing* (*)()>(private_module_symbol(kPublishingModule, kPublishingEntry, error));
    return std::unique_ptr<Publishing>(entry ? entry() : nullptr);
}

// Publishes what the command line or, without --publish there, the settings
// say. A broker out of reach is no reason to stay off the line: its messages
// wait. Null when nothing is published.
std::unique_ptr<Publishing> start_publishing(const MonitorRunOptions& options, const MonitorSettings& remembered,
                                             const std::string& station, DataFiles& files, Clock& clock, QtUi& ui) {
    // The two sources are not mixed: with a URL on the command line all options come from there,
    // without one all come from the settings.
    const PublishOptions& chosen = options.publishing.url.empty() ? remembered.publishing : options.publishing;
    if (chosen.url.empty()) return nullptr;
    // Handed on to the publishing and refers to `ui`, so `ui` has to outlive the publishing;
    // run_monitor_program declares it first.
    auto tell = [&ui](const std::string& line, bool trouble) {
        std::fprintf(stderr, "vx350-monitor: %s\n", line.c_str());
        if (trouble) ui.showNotice("Publishing", line);
    };
    std::string error = publish_options_problem(chosen);
    // The module is loaded only when the options are in order. Faulty options, a module that
    // cannot be loaded and a failed open all leave their reason in `error` and end in the one
    // message below.
    std::unique_ptr<Publishing> publishing = error.empty() ? loaded_publishing(error) : nullptr;
    if (publishing && publishing->open({chosen, station, "vx350-monitor", files.dataDirectory()}, clock, tell, error))
        return publishing;
    tell("publishing: nothing is published: " + error, true);
    return nullptr;
}

}  // namespace

int run_monitor_program(SerialPort& port, DataFiles& files, const MonitorRunOptions& options) {
    SystemTrendClock trendClock;
    SystemTimeZone zone;
    DesktopLauncher launcher;
    MonitorUi ui(standard_image_folders(), files, trendClock, zone, launcher);
    LocalClock clock;
    // Outlives the session that tells it.
    std::unique_ptr<Publishing> publishing;
    // Large: a file's samples live in it.
    auto session = std::make_unique<Session>(SessionServices{port, clock, files});
    WindowPresenter presenter(*session, ui, files, launcher);
    presenter.setDataViewer(&ui.trend());
    presenter.setTitleNote(options.titleNote);
    session->addObserver(ui.observer());
    session->addObserver(ui.captures());
    // These callbacks refer to the session pointer, and `ui` lives longer than the session, so
    // they must not be called once the session is gone.
    ui.captures().onNextPart = [&session](std::string part) { session->setNextPart(std::move(part)); };
    ui.captures().onCaptureWith = [&session](std::string part) {
        // The part is set before the capture, so that this capture already carries it.
        session->setNextPart(std::move(part));
        return session->capture();
    };
    ui.captures().onRecordContext = [&session](RecordContext context) { session->setRecordContext(std::move(context)); };
    PosixResultsLog results(files.dataDirectory());
    session->keepResults(results);
    session->setRunTag(program_run_tag());

    const QString settingsPath = monitor_settings_path();
    QString problem;
    const MonitorSettings remembered = read_monitor_settings(settingsPath, problem);
    if (!problem.isEmpty())
        std::fprintf(stderr, "vx350-monitor: the settings in %s could not all be read (%s): those keep their defaults\n",
                     qPrintable(settingsPath), qPrintable(problem));
    // The session and the publishing get the same station, so that records and messages agree.
    const std::string station = station_of(options, remembered);
    session->setStation(station);
    publishing = start_publishing(options, remembered, station, files, clock, ui);
    // They join after the windows and before the run, so they are told from its start.
    if (publishing)
        for (SessionObserver* observer : publishing->observers()) session->addObserver(*observer);
    // True from the moment the settings are restored until they are saved. The three callbacks
    // below use it to act only on a window that was really set up.
    bool shown = false;
    ui.beforeShow = [&] {
        restore(remembered, *session, ui);
        shown = true;
    };
    // Neither the desktop's spreadsheet program nor the windows of the last
    // close hold back the meter's window.
    ui.afterFirstPaint = [&] {
        if (!shown) return;
        reopen(remembered, ui);
        launcher.askDesktop();
    };
    ui.beforeDiscard = [&] {
        // Without a restore, session and windows hold their defaults, and saving those would
        // overwrite the settings of the last close.
        if (!shown) return;
        // Reset before the write, so that a second discard does not save again.
        shown = false;
        if (!write_monitor_settings(settingsPath, gathered(remembered, *session, ui)))
            std::fprintf(stderr, "vx350-monitor: the settings could not be saved to %s\n", qPrintable(settingsPath));
    };
    SystemPortFinder finder([](const std::string& line) { std::fprintf(stderr, "vx350-monitor: %s\n", line.c_str()); });
    // Closes the window instead of ending the program outright. The result tells whether there was
    // a window to close.
    OrderlyEnd orderlyEnd([&ui] {
        QWidget* window = ui.window();
        if (window) window->close();
        return window != nullptr;
    });

    // Runs until the window's run is over. The session still exists afterwards, so a lost link or
    // a port that could not be opened can be reported on standard error.
    const int status = run_window(*session, presenter, ui, finder);
    if (!session->linkLoss().empty())
        std::fprintf(stderr, "vx350-monitor: the link to the meter was lost: %s\n", session->linkLoss().c_str());
    if (session->portOpening() == PortOpening::Failed)
        std::fprintf(stderr, "vx350-monitor: cannot open %s\n", port.errorText().c_str());
    // Closed after the run, so that the publishing has been told all that the session had to tell
    // during it.
    if (publishing) publishing->close();
    // The system keeps 8 bits of an exit status. A negative one, such as -2, becomes 255; the
    // others are returned as they are.
    return status < 0 ? 255 : status;
}

// Shows one data file in a chart window, without session, meter or settings. Returns 1 when the
// chart windows are not to be had or the file's window cannot be made.
int run_file_viewer(DataFiles& files, const std::string& path) {
    SystemTimeZone zone;
    DesktopLauncher launcher;
    // Asked at once here, as there is no meter's window to wait for.
    launcher.askDesktop();
    const ChartWindowMakers* make = chart_window_makers(nullptr);
    // Deletes itself when closed, which ends the program.
    if (!make || !make->dataFile(QFile::decodeName(path.c_str()), files, zone, launcher, nullptr)) return 1;
    return QApplication::exec();
}

}  // namespace vx
