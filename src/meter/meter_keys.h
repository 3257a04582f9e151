#pragma once
#include "app/context.h"

namespace vx {

int Power_OnOff(Context& ctx, int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int peakHold_fun(Context& ctx, int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int modeSelect_fun(Context& ctx, int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int zero_fun(Context& ctx, int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

}  // namespace vx
