#include "record/periodic_sampling.h"

#include "record/sample_store.h"

namespace vx {
namespace {

// Only three ticks in five read the port, so at a 0.1 s cycle two samples
// often see the same batch: taking its first and second reading in turn
// keeps them from storing one reading twice.
int32_t pick_sample(MonitorState& st) {
    if (st.rec_Tgap != 1) return st.stby_buf[0];
    const int entry = st.alt_pick;
    st.alt_pick = !st.alt_pick;
    return st.stby_buf[entry];
}

}  // namespace

void periodic_sampling_step(Context& ctx) {
    auto& st = ctx.st;
    if (!st.recording_data || st.continue_rec) return;
    ++st.measure_Tick;
    if (st.measure_Tick != st.rec_Tgap) return;
    st.measure_Tick = 0;
    append_sample(ctx, pick_sample(st));
    change_file_when_full(ctx);
    end_run_on_meter_error(ctx);
}

}  // namespace vx
