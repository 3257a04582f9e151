#include "judge/limits.h"

namespace vx {

int Judge_max_min1(Context&, int, int, int, void*, int, int) { return 0; }
int Judge_max_min2(Context&, int, int, int, void*, int, int) { return 0; }
int Judge_Select1(Context&, int, int, int, void*, int, int) { return 0; }
int Judge_Select2(Context&, int, int, int, void*, int, int) { return 0; }
void JUDG_value_Scan1(Context&) {}
void JUDG_value_Scan2(Context&) {}
void Judge_Area_set(Context&, uint8_t) {}
}  // namespace vx
