#pragma once
// Parts of the program that need large libraries (the charts with OpenGL, the
// MQTT client with TLS) are shared objects of their own in the program's
// private library folder, loaded at their first use: start-up does not load
// and relocate what the first window does not show.
#include <string>

namespace vx {

// The address of `symbol` in the module file `module` (a bare file name):
// the copy already loaded when the program links the module, else the one
// beside the program, else the installed one in ../VX_MODULE_DIR from it
// (lib/<multiarch>/vx350-monitor). Null
// with the reason in `error`. A module stays loaded until the program ends.
void* private_module_symbol(const char* module, const char* symbol, std::string& error);

}  // namespace vx
