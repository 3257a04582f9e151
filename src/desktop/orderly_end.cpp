#include "desktop/orderly_end.h"

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <cerrno>
#include <csignal>
#include <iterator>

namespace vx {
namespace {

constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP};
// A popup that stands in the close's way is answered, and the close asked for again.
constexpr int kRetryMs = 50;

int signalPipe[2] = {-1, -1};
struct sigaction formerHandlers[std::size(kEndingSignals)];

// Only what is safe in a signal handler: one write to a pipe that never blocks.
void on_ending_signal(int) {
    const int savedErrno = errno;
    const char byte = 1;
    // A full pipe holds a request already.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    errno = savedErrno;
}

}  // namespace

OrderlyEnd::OrderlyEnd(std::function<bool()> closeWindow) : closeWindow_(std::move(closeWindow)) {
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    notifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char bytes[64];
        while (::read(signalPipe[0], bytes, sizeof bytes) > 0) continue;
        requestClose();
    });
    struct sigaction action {};
    action.sa_handler = on_ending_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(kEndingSignals); ++i) sigaction(kEndingSignals[i], &action, &formerHandlers[i]);
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::commitDataRequest, this, [this] { requestClose(); });
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { requestClose(); });
    }
}

OrderlyEnd::~OrderlyEnd() {
    if (!notifier_) return;
    for (size_t i = 0; i < std::size(kEndingSignals); ++i) sigaction(kEndingSignals[i], &formerHandlers[i], nullptr);
    delete notifier_;
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

void OrderlyEnd::requestClose() {
    // A popup runs an event loop of its own inside the program's work: the
    // close waits until that work is back in the main loop.
    QWidget* popup = QApplication::activeModalWidget();
    if (popup) popup->close();
    if (popup || !closeWindow_()) QTimer::singleShot(kRetryMs, this, [this] { requestClose(); });
}

}  // namespace vx
