#include "judge/trigger.h"

namespace vx {

int trigger_fun(Context&, int, int, int, void*, int, int) { return 0; }
void Trigger_exe_fun(Context&) {}
}  // namespace vx
