#pragma once
// Whether a local X display takes connections, asked before the toolkit
// tries (and aborts without one).
#include <string>

namespace vx {

// False and the reason when the display names a local X server (":N",
// "unix:N", with an optional ".S") that takes no connection; true otherwise,
// also for a display on another host, which only the toolkit can try.
bool local_x_display_answers(const std::string& display, std::string& why);

}  // namespace vx
