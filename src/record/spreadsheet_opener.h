#pragma once
#include "app/context.h"

namespace vx {

int excel_open(Context& ctx, int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

}  // namespace vx
