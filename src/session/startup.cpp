#include "record/journal_recovery.h"
#include "session/session.h"
#include "window/control_ids.h"

namespace vx {
namespace {

constexpr const char* kNoMeterTitle = "No meter found";
constexpr const char* kNoMeterText =
    "No meter was found: the system lists no serial port of USB device 10C4:EA60, and VX350_PORT names none.\n"
    "Plug the meter in and try again, or set VX350_PORT to the meter's port, such as /dev/ttyUSB0.";
// Long enough for a 3-byte frame at 19200 baud, short enough not to be noticed.
constexpr int kLastFrameWaitMs = 200;

}  // namespace

PortOpening Session::openMeterPort(PortFinder& finder) {
    if (!finder.findMeterPort(device_)) {
        ui_.showMessage(kNoMeterTitle, kNoMeterText);
        portOpening_ = PortOpening::NotFound;
    } else if (port_.open(device_) != 0) {
        ui_.showMessage(kConnectErrorTitle, kConnectErrorText);
        portOpening_ = PortOpening::Failed;
    } else {
        portOpening_ = PortOpening::Open;
    }
    return portOpening_;
}

void Session::prepareDisplays() {
    ui_.setAttribute(DISPLAY_READING, ATTR_TEXT_JUSTIFY, JUSTIFY_RIGHT);
    ui_.setValue(DISPLAY_READING, std::string_view(" "));
    ui_.setValue(DISPLAY_CAPTURE, std::string_view(" "));
    run.triggerOnly = false;
}

void Session::recoverLeftRuns() { recover_left_runs(files_, ui_); }

void Session::close() {
    if (closing_) return;
    closing_ = true;
    ui_.setAttribute(TICK_TIMER, ATTR_ENABLED, 0);
    // A recording still running is saved first.
    if (run.running) finishRun();
    // Every frame sent, the closing one above all, leaves the port before it
    // closes; only what cannot leave in time is discarded, so that closing
    // does not wait on it.
    if (port_.drain(kLastFrameWaitMs) < 0) port_.flushOutput();
    port_.flushInput();
    port_.close();
    ui_.quitEventLoop(0);
}

bool start_session(Session& session, Ui& ui) {
    if (ui.loadWindow() < 0) {
        ui.discardWindow();
        return false;
    }
    session.prepareDisplays();
    ui.setAttribute(TICK_TIMER, ATTR_ENABLED, 1);
    return true;
}

int run_window(Session& session, Ui& ui, PortFinder& finder) {
    session.recoverLeftRuns();
    if (session.openMeterPort(finder) != PortOpening::Open) return -1;
    if (!start_session(session, ui)) return 0;
    if (ui.showWindow() < 0) {
        ui.discardWindow();
        return 0;
    }
    ui.runEventLoop();
    // The toolkit may end the loop by itself, as at the end of the desktop
    // session: a run still going is closed as the window's close does.
    if (session.run.running) session.close();
    ui.discardWindow();
    return 0;
}

}  // namespace vx
