#include "judge/trigger.h"

#include <cmath>
#include <cstdlib>

#include "meter/reading_text.h"
#include "record/sample_store.h"
#include "window/colours.h"
#include "window/control_ids.h"
#include "window/images.h"

namespace vx {
namespace {

constexpr int32_t kTriggerMark = 1000000;
constexpr int32_t kOverRangeMark = 500000;

int32_t trigger_sample(int32_t value, bool overRange) {
    const int32_t mark = kTriggerMark + (overRange ? kOverRangeMark : 0);
    return value > 0 ? value + mark : value - mark;
}

void show_polarity(Context& ctx) {
    const auto& st = ctx.st;
    ctx.ui.SetCtrlAttribute(TEXTMSG_tN, ATTR_TEXT_COLOR, kGrey);
    ctx.ui.SetCtrlAttribute(TEXTMSG_tS, ATTR_TEXT_COLOR, kGrey);
    if (st.measure_mode > 1) return;  // AC has no polarity
    if (st.measure_val > 0) ctx.ui.SetCtrlAttribute(TEXTMSG_tN, ATTR_TEXT_COLOR, kBlue);
    if (st.measure_val < 0) ctx.ui.SetCtrlAttribute(TEXTMSG_tS, ATTR_TEXT_COLOR, kRed);
}

void grey_verdict(Context& ctx) {
    ctx.ui.SetCtrlAttribute(TEXTMSG_TRIG_OK, ATTR_TEXT_COLOR, kGrey);
    ctx.ui.SetCtrlAttribute(TEXTMSG_TRIG_NG, ATTR_TEXT_COLOR, kGrey);
}

// Single precision throughout, as the limits are held; a comparison that
// cannot be made (NaN) fails and gives NG.
bool within_limits(Context& ctx) {
    const auto& st = ctx.st;
    float minimum = 0.0f, maximum = 0.0f;
    ctx.ui.GetCtrlVal(NUM_MIN, minimum);
    ctx.ui.GetCtrlVal(NUM_MAX, maximum);
    float x = static_cast<float>(st.measure_val) / (st.measure_mode == 0 ? 10.0f : 100.0f);
    if (!st.Judge_sel) x = std::abs(x);
    return minimum <= x && x <= maximum;
}

void show_capture(Context& ctx, bool judgment) {
    const auto& st = ctx.st;
    if (st.mOver_lange) {
        ctx.ui.SetCtrlVal(TEXTMSG_TRIG, std::string_view("-----"));
        grey_verdict(ctx);
        if (judgment) ctx.ui.SetCtrlAttribute(TEXTMSG_TRIG_NG, ATTR_TEXT_COLOR, kRed);
        return;
    }
    const std::string text = reading_text(std::abs(st.measure_val), st.measure_mode, st.auto_AC_x1);
    ctx.ui.SetCtrlVal(TEXTMSG_TRIG, std::string_view(text));
    if (!judgment) return;
    grey_verdict(ctx);
    if (within_limits(ctx)) ctx.ui.SetCtrlAttribute(TEXTMSG_TRIG_OK, ATTR_TEXT_COLOR, kBlue);
    else ctx.ui.SetCtrlAttribute(TEXTMSG_TRIG_NG, ATTR_TEXT_COLOR, kRed);
}

void record_capture(Context& ctx) {
    auto& st = ctx.st;
    append_sample(ctx, trigger_sample(st.trig_value, st.mOver_lange));
    // Trigger-only files have no measured time to correct.
    st.TRIG_cnt = st.continue_rec ? 0 : st.TRIG_cnt + 1;
    change_file_when_full(ctx);
    end_run_on_meter_error(ctx);
}

}  // namespace

int trigger_fun(Context& ctx, int, int, int event, void*, int, int) {
    auto& st = ctx.st;
    if (event != EVENT_COMMIT || st.error_gen) return 0;
    if (st.In_Trig_mode) {
        st.In_Trig_mode = 0;
        ctx.ui.SetCtrlAttribute(SW_TRIG, ATTR_IMAGE_FILE, std::string_view(img::kTrigger));
    } else {
        st.In_Trig_mode = 1;
        st.TRIG_cnt = 0;
    }
    return 0;
}

void Trigger_exe_fun(Context& ctx) {
    auto& st = ctx.st;
    if (!st.In_Trig_mode) return;
    show_polarity(ctx);
    st.trig_value = st.measure_val;
    int judgment = 0;
    ctx.ui.GetCtrlVal(CHECK_JUDGE, judgment);
    show_capture(ctx, judgment != 0);
    if (st.recording_data) record_capture(ctx);
}

}  // namespace vx
