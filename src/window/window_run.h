#pragma once
#include "session/port_finder.h"
#include "session/session.h"
#include "window/ui.h"
#include "window/window_presenter.h"

namespace vx {

// Start-up of the window program once the toolkit is ready, the event loop
// and the end. The exit status: -1 when the meter's port cannot be found or opened.
int run_window(Session& session, WindowPresenter& presenter, Ui& ui, PortFinder& finder);

}  // namespace vx
