#include "window/window_run.h"

namespace vx {

int run_window(Session& session, WindowPresenter& presenter, Ui& ui, PortFinder& finder) {
    session.recoverLeftRuns();
    if (session.openMeterPort(finder) != PortOpening::Open) return -1;
    presenter.setPortFinder(finder);
    if (!presenter.start()) return 0;
    if (ui.showWindow() < 0) {
        ui.discardWindow();
        return 0;
    }
    ui.runEventLoop();
    // The toolkit may end the loop by itself, as at the end of the desktop
    // session: a run still going is closed as the window's close does.
    if (session.recording()) presenter.close();
    ui.discardWindow();
    return 0;
}

}  // namespace vx
