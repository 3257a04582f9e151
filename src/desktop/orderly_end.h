#pragma once
// SIGTERM, SIGINT and SIGHUP, and the end of the desktop session, close the
// program as the window's close button does. A signal handler only writes a
// byte to a pipe; the event loop reads it and asks for the close.
#include <QObject>
#include <functional>

class QSocketNotifier;

namespace vx {

class OrderlyEnd : public QObject {
public:
    // `closeWindow` closes the main window; false while there is none yet.
    explicit OrderlyEnd(std::function<bool()> closeWindow);
    // The signals' former handlers come back.
    ~OrderlyEnd() override;

private:
    void requestClose();

    std::function<bool()> closeWindow_;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace vx
