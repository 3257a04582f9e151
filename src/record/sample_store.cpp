/*
 * Puts samples in the run's buffer, and changes the file or ends the run when the buffer is full
 * or the meter is in error.
 */
#include "record/sample_store.h"

#include <string>

#include "record/recording_run.h"
#include "window/control_ids.h"

namespace vx {

void append_sample(Context& ctx, int32_t sample) {
    auto& st = ctx.st;
    // The position is not checked here, so a full file must be changed before the next append.
    st.data_buf[st.data_count] = sample;
    ++st.data_count;
    ctx.ui.SetCtrlVal(TEXTMSG_DATACOUNT, std::string_view(std::to_string(st.data_count)));
}

void change_file_when_full(Context& ctx) {
    if (ctx.st.data_count >= kFileSamples) recorded_ReRecord(ctx);
}

void end_run_on_meter_error(Context& ctx) {
    if (ctx.st.error_gen) end_run_with_saving(ctx);
}

}  // namespace vx
