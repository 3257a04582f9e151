#pragma once
// What would make the toolkit abort at its start, found before it starts.
#include <string>

namespace vx {

// Empty when a window can be shown; else one line naming the platform or
// the display and what is wrong with it.
std::string display_problem(int argc, char** argv);

}  // namespace vx
