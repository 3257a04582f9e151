#include "record/journal_recovery.h"
#include "session/session.h"

namespace vx {
namespace {

constexpr const char* kNoMeterTitle = "No meter found";
constexpr const char* kNoMeterText =
    "No meter was found: the system lists no serial port of USB device 10C4:EA60, and VX350_PORT names none.\n"
    "Plug the meter in and try again, or set VX350_PORT to the meter's port, such as /dev/ttyUSB0.";
// Long enough for a 3-byte frame at 19200 baud, short enough not to be noticed.
constexpr int kLastFrameWaitMs = 200;

// The message's own lines, then the reason in the system's words.
std::string with_reason(const char* text, const std::string& reason) {
    return reason.empty() ? text : std::string(text) + "\n" + reason;
}

}  // namespace

void Session::recoverLeftRuns() {
    const RecoveryReport report = recover_left_runs(files_);
    for (const std::string& problem : report.fileErrors) tellProblem(problem);
    for (const RecoveredFile& file : report.saved) tell([&](SessionObserver& o) { o.fileRecovered(file); });
    if (report.title.empty()) return;
    const Notice notice{report.title, report.text, false};
    tell([&](SessionObserver& o) { o.notice(notice); });
}

PortOpening Session::openMeterPort(PortFinder& finder) {
    std::string text;
    const char* title = kConnectErrorTitle;
    if (!finder.findMeterPort(device_)) {
        title = kNoMeterTitle;
        text = with_reason(kNoMeterText, finder.searchReport());
        portOpening_ = PortOpening::NotFound;
    } else if (port_.open(device_) != 0) {
        text = with_reason(kConnectErrorText, port_.errorText());
        portOpening_ = PortOpening::Failed;
    } else {
        portOpening_ = PortOpening::Open;
        return portOpening_;
    }
    const Notice notice{title, text, false};
    tell([&](SessionObserver& o) { o.notice(notice); });
    return portOpening_;
}

bool Session::reconnectMeterPort(PortFinder& finder) {
    if (linkLoss_.empty() || closing_) return false;
    std::string device;
    if (!finder.findMeterPort(device) || port_.open(device) != 0) return false;
    device_ = device;
    // Nothing the lost meter said holds for the one that answers now.
    link_ = LinkState{};
    meter_ = MeterStatus{};
    readings_ = Readings{};
    tickInCycle_ = 0;
    linkLoss_.clear();
    return true;
}

void Session::close() {
    if (closing_) return;
    closing_ = true;
    // A recording still running is saved first.
    if (run_.running) endRun(RunEnd::Closed);
    // Every frame sent, the closing one above all, leaves the port before it
    // closes; only what cannot leave in time is discarded, so that closing
    // does not wait on it.
    if (port_.drain(kLastFrameWaitMs) < 0) port_.flushOutput();
    port_.flushInput();
    port_.close();
}

}  // namespace vx
