#include "record/sample_store.h"

#include <string>

#include "record/recording_run.h"
#include "window/control_ids.h"
#include "window/images.h"

namespace vx {

void append_sample(Context& ctx, int32_t sample) {
    auto& st = ctx.st;
    st.data_buf[st.data_count] = sample;
    ++st.data_count;
    ctx.ui.SetCtrlVal(TEXTMSG_DATACOUNT, std::string_view(std::to_string(st.data_count)));
}

void change_file_when_full(Context& ctx) {
    if (ctx.st.data_count >= kFileSamples) recorded_ReRecord(ctx);
}

void end_run_on_meter_error(Context& ctx) {
    auto& st = ctx.st;
    if (!st.error_gen) return;
    record_off_fun(ctx, true);
    ctx.ui.SetCtrlAttribute(CHECK_JUDGE_TRIG, ATTR_DIMMED, 0);
    if (!st.continue_rec) return;
    st.In_Trig_mode = st.bakup_Trig_mode;
    if (!st.In_Trig_mode) ctx.ui.SetCtrlAttribute(SW_TRIG, ATTR_IMAGE_FILE, std::string_view(img::kTrigger));
}

}  // namespace vx
