#pragma once
#include <cstdint>

#include "app/context.h"

namespace vx {

int Judge_max_min1(Context& ctx, int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int Judge_max_min2(Context& ctx, int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int Judge_Select1(Context& ctx, int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int Judge_Select2(Context& ctx, int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
void JUDG_value_Scan1(Context& ctx);
void JUDG_value_Scan2(Context& ctx);
void Judge_Area_set(Context& ctx, uint8_t mode);

}  // namespace vx
