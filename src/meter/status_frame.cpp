#include "meter/status_frame.h"

#include <cstdio>

#include "judge/limits.h"
#include "link/frame.h"
#include "meter/display_texts.h"
#include "meter/measure_mode.h"
#include "meter/reading_frame.h"
#include "record/recording_run.h"
#include "window/colours.h"
#include "window/control_groups.h"
#include "window/images.h"

namespace vx {
namespace {

constexpr std::string_view kAcSymbol = "~";
constexpr std::string_view kDcSymbol = " ";

void set_colour(Context& ctx, int control, int colour) {
    ctx.ui.SetCtrlAttribute(control, ATTR_TEXT_COLOR, colour);
}

// The meter was on until this frame.
void meter_switched_off(Context& ctx) {
    auto& st = ctx.st;
    // The samples taken so far are kept: the run ends as a stop does.
    if (st.recording_data) end_run_with_saving(ctx);
    ctx.ui.SetCtrlAttribute(SW_POWER, ATTR_IMAGE_FILE, img::kPowerOff);
    ctx.ui.SetCtrlAttribute(SW_TRIG, ATTR_IMAGE_FILE, img::kTrigger);
    st.In_Trig_mode = 0;
    funSW_ActDeact(ctx, 1);
    disp_textMSG_deAct(ctx);
    for (int control : {TEXTMSG_CUR, TEXTMSG_TRIG, TEXTMSG_DATACOUNT, TEXTMSG_FNAME})
        ctx.ui.SetCtrlVal(control, kClearedText);
    set_colour(ctx, TEXTTITLE_REC, kWhite);
    Judge_Area_set(ctx, MODE_DC_X1);
    st.once_exe = 0;
}

void meter_reported_off(Context& ctx) {
    auto& st = ctx.st;
    if (st.power_state) meter_switched_off(ctx);
    // A meter already off at start-up is dimmed once, here.
    if (!st.one_check_start) funSW_ActDeact(ctx, 1);
    st.one_check_start = 1;
    st.load_state = 0;
    st.power_state = 0;
}

// A run still going when the meter comes out of loading is ended as a stop by
// the user does, with its file.
void end_run_after_restart(Context& ctx) {
    // The meter has just restarted with its automatic power-off as it reports
    // it; toggling it back now would switch it the wrong way.
    ctx.st.auto_off_bak = 0;
    end_run_with_saving(ctx);
}

// A loading phase has just ended, or the meter is reported ready for the first time.
void loading_ended(Context& ctx) {
    auto& st = ctx.st;
    if (st.recording_data) end_run_after_restart(ctx);
    set_colour(ctx, TEXTMSG_LOAD, kGrey);
    funSW_ActDeact(ctx, 0);
    ctx.ui.SetCtrlAttribute(NUM_recTIME, ATTR_DIMMED, int{st.continue_rec});
    st.mOver_lange = 0;
    st.recording_data = 0;
    st.data_count = 0;
    st.buf_count = 0;
    st.once_exe = 1;
}

void update_indicators(Context& ctx, uint8_t flags) {
    auto& st = ctx.st;
    st.peakHold = (flags & STAT_HOLD) != 0;
    set_colour(ctx, st.peakHold ? TEXTMSG_REAL : TEXTMSG_HOLD, kGrey);
    set_colour(ctx, st.peakHold ? TEXTMSG_HOLD : TEXTMSG_REAL, kGreen);
    st.mOver_lange = (flags & STAT_OVER) != 0;

    st.measure_mode = static_cast<uint8_t>(flags >> STAT_MODE_SHIFT);
    const bool modeChanged = st.measure_mode != st.old_mea_mode;
    const bool ac = is_ac_mode(st.measure_mode);
    set_colour(ctx, TEXTMSG_DC, kGrey);
    set_colour(ctx, TEXTMSG_DC10, kGrey);
    if (modeChanged) set_colour(ctx, TEXTMSG_AC_AUTO, kGrey);
    ctx.ui.SetCtrlVal(TEXTSYM_ACDC, ac ? kAcSymbol : kDcSymbol);
    Judge_Area_set(ctx, st.measure_mode);
    if (st.measure_mode == MODE_DC_X1) set_colour(ctx, TEXTMSG_DC, kLightBlue);
    if (st.measure_mode == MODE_DC_X10) set_colour(ctx, TEXTMSG_DC10, kLightBlue);
    if (modeChanged) {
        if (ac) set_colour(ctx, TEXTMSG_AC_AUTO, kLightBlue);
        // Judgment by polarity means nothing for AC magnitudes.
        const int boxMode = ac ? CTRL_INDICATOR : CTRL_OPERABLE;
        ctx.ui.SetCtrlAttribute(CKBOX_NS, ATTR_CTRL_MODE, boxMode);
        ctx.ui.SetCtrlAttribute(CKBOX_NONE, ATTR_CTRL_MODE, boxMode);
    }
    st.old_mea_mode = st.measure_mode;
    st.auto_off_chk = (flags & STAT_AUTO_OFF_DISABLED) ? 0 : 1;
}

void meter_reported_on(Context& ctx, uint8_t flags) {
    auto& st = ctx.st;
    if (!st.power_state) ctx.ui.SetCtrlAttribute(SW_POWER, ATTR_IMAGE_FILE, img::kPowerOn);
    st.power_state = 1;
    if (flags & STAT_LOADING) {
        st.load_state = 1;
        set_colour(ctx, TEXTMSG_LOAD, kOrange);
        ctx.ui.SetCtrlVal(TEXTMSG_CUR, kNoValueText);
    } else {
        if (st.load_state) loading_ended(ctx);
        st.load_state = 0;
    }
    if (!st.load_state && st.once_exe) update_indicators(ctx, flags);
    st.old_state = flags;
}

void handle_error_code(Context& ctx, uint8_t errorCode) {
    auto& st = ctx.st;
    if (errorCode == 0) {
        st.error_gen = 0;
        return;
    }
    if (st.load_state) return;
    std::snprintf(st.ErrorMessage, sizeof st.ErrorMessage, "Err%i", errorCode);
    ctx.ui.SetCtrlVal(TEXTMSG_CUR, std::string_view(st.ErrorMessage));
    grey_polarity(ctx);
    st.error_gen = 1;
}

}  // namespace

bool handle_status_frame(Context& ctx, uint8_t flags, uint8_t errorCode) {
    if (flags != ctx.st.old_state) {
        // old_state keeps only frames of a meter that is on, so every report
        // of the meter off comes here, and its error code goes unread.
        if (!(flags & STAT_POWER)) {
            meter_reported_off(ctx);
            return false;
        }
        meter_reported_on(ctx, flags);
    }
    handle_error_code(ctx, errorCode);
    return true;
}

}  // namespace vx
