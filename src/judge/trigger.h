#pragma once
#include "app/context.h"

namespace vx {

int trigger_fun(Context& ctx, int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
void Trigger_exe_fun(Context& ctx);

}  // namespace vx
