#include "app/tick.h"

namespace vx {

int Time_process(Context&, int, int, int, void*, int, int) { return 0; }
}  // namespace vx
