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
    // A recording still running is saved first; its closing frame must leave
    // the port before the output queue is discarded.
    if (run.running) {
        ui_.setAttribute(TICK_TIMER, ATTR_ENABLED, 0);
        finishRun(true);
        port_.drain(kLastFrameWaitMs);
    }
    ui_.setAttribute(TICK_TIMER, ATTR_ENABLED, 0);
    port_.flushOutput();
    port_.flushInput();
    port_.close();
    ui_.quitEventLoop(0);
}

int run_window(Session& session, Ui& ui, PortFinder& finder) {
    if (session.openMeterPort(finder) != PortOpening::Open) return -1;
    if (ui.loadWindow() < 0) {
        ui.discardWindow();
        return 0;
    }
    session.prepareDisplays();
    ui.setAttribute(TICK_TIMER, ATTR_ENABLED, 1);
    if (ui.showWindow() < 0) {
        ui.discardWindow();
        return 0;
    }
    ui.runEventLoop();
    ui.discardWindow();
    return 0;
}

}  // namespace vx
