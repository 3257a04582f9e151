#include "record/recording_run.h"

namespace vx {

int record_fun(Context&, int, int, int, void*, int, int) { return 0; }
void record_off_fun(Context&, bool) {}
void recorded_ReRecord(Context&) {}
int Rec_kind_select(Context&, int, int, int, void*, int, int) { return 0; }
int recTime(Context&, int, int, int, void*, int, int) { return 0; }
}  // namespace vx
