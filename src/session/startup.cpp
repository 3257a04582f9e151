#include "session/session.h"
#include "window/control_ids.h"

namespace vx {
namespace {

constexpr const char* kDriverTitle = "Driver not installed";
constexpr const char* kDriverText = "After installing the driver, please try again.\n";
// Long enough for a 3-byte frame at 19200 baud, short enough not to be noticed.
constexpr int kLastFrameWaitMs = 200;

}  // namespace

PortOpening Session::openMeterPort(PortFinder& finder) {
    if (!finder.findMeterPort(device_)) {
        ui_.showMessage(kDriverTitle, kDriverText);
        portOpening_ = PortOpening::NotFound;
    } else if (port_.open(device_, SerialSettings{}) != 0) {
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

void Session::close() {
    // A recording still running is saved first, and its closing frame must
    // reach the meter: what waits to be sent is thrown away only when it could
    // not leave. On a pseudo-terminal that would also take what has left but
    // is not read yet.
    bool sent = false;
    if (run.running) {
        ui_.setAttribute(TICK_TIMER, ATTR_ENABLED, 0);
        finishRun(true);
        sent = port_.drain(kLastFrameWaitMs) == 0;
    }
    ui_.setAttribute(TICK_TIMER, ATTR_ENABLED, 0);
    if (!sent) port_.flushOutput();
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
    if (session.openMeterPort(finder) != PortOpening::Open) return -1;
    if (!start_session(session, ui)) return 0;
    if (ui.showWindow() < 0) {
        ui.discardWindow();
        return 0;
    }
    ui.runEventLoop();
    ui.discardWindow();
    return 0;
}

}  // namespace vx
