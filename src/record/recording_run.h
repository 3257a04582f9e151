#pragma once
#include "app/context.h"

namespace vx {

int record_fun(Context& ctx, int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
void record_off_fun(Context& ctx, bool save);
void recorded_ReRecord(Context& ctx);
// Ends a run with its file written, as a stop by the user does: gives back
// "Trig Only" and, after a trigger-only run, the trigger's armed state.
void end_run_with_saving(Context& ctx);
int Rec_kind_select(Context& ctx, int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int recTime(Context& ctx, int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

}  // namespace vx
