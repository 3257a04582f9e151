#include "meter/meter_keys.h"

namespace vx {

int Power_OnOff(Context&, int, int, int, void*, int, int) { return 0; }
int peakHold_fun(Context&, int, int, int, void*, int, int) { return 0; }
int modeSelect_fun(Context&, int, int, int, void*, int, int) { return 0; }
int zero_fun(Context&, int, int, int, void*, int, int) { return 0; }
}  // namespace vx
