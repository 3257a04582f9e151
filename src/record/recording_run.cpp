#include "record/recording_run.h"

#include <string>

#include "link/frame.h"
#include "record/csv_file.h"
#include "record/file_name.h"
#include "record/record_cycle.h"
#include "window/colours.h"
#include "window/control_ids.h"
#include "window/images.h"

namespace vx {
namespace {

// Locked while a run goes on; SW_POWER, SW_TRIG and SW_RECORD stay operable.
constexpr int kDimmedAtStart[] = {SW_HOLD, SW_MODE, SW_ZERO, SW_OPEN, NUM_recTIME, CHECK_JUDGE_TRIG,
                                  CHECK_JUDGE, NUM_MIN, NUM_MAX, CKBOX_NS, CKBOX_NONE};
// Given back at the end; NUM_recTIME and CHECK_JUDGE_TRIG follow the kind of run.
constexpr int kUndimmedAtEnd[] = {SW_HOLD, SW_MODE, SW_ZERO, SW_OPEN, CHECK_JUDGE,
                                  NUM_MIN, NUM_MAX, CKBOX_NS, CKBOX_NONE};

void dim(Context& ctx, int control, bool dimmed) { ctx.ui.SetCtrlAttribute(control, ATTR_DIMMED, dimmed ? 1 : 0); }

void show_count(Context& ctx) {
    ctx.ui.SetCtrlVal(TEXTMSG_DATACOUNT, std::string_view(std::to_string(ctx.st.data_count)));
}

void begin_file(Context& ctx, char letter) {
    auto& st = ctx.st;
    read_start_time(ctx);
    build_file_name(st, letter);
    ctx.ui.SetCtrlVal(TEXTMSG_FNAME, std::string_view(st.file_name));
}

void reset_counts(Context& ctx) {
    auto& st = ctx.st;
    st.data_count = 0;
    st.buf_count = 0;
    st.measure_Tick = 0;
    st.TRIG_cnt = 0;
    show_count(ctx);
}

void start_run(Context& ctx) {
    auto& st = ctx.st;
    for (int control : kDimmedAtStart) dim(ctx, control, true);
    ctx.ui.SetCtrlAttribute(SW_RECORD, ATTR_IMAGE_FILE, std::string_view(img::kRecordRunning));
    ctx.ui.SetCtrlVal(TEXTMSG_REC2, std::string_view("STOP"));
    ctx.ui.SetCtrlAttribute(TEXTTITLE_REC, ATTR_TEXT_COLOR, kRed);
    begin_file(ctx, kFirstFileLetter);
    float cycle = 0.0f;
    ctx.ui.GetCtrlVal(NUM_recTIME, cycle);
    st.rec_Tgap = cycle_ticks(cycle);
    reset_counts(ctx);
    if (st.continue_rec) {
        st.bakup_Trig_mode = st.In_Trig_mode;
        st.In_Trig_mode = 1;
    }
    st.rec_sw_active = 1;
    st.recording_data = 1;
    st.auto_off_bak = 0;
    ctx.ui.SetActiveCtrl(SW_RECORD);
    if (st.auto_off_chk) {
        // The meter must not switch itself off in the middle of a run.
        st.auto_off_bak = 1;
        Trans_cmd(ctx, CMD_AUTO_OFF);
    }
}

}  // namespace

void end_run_with_saving(Context& ctx) {
    auto& st = ctx.st;
    record_off_fun(ctx, true);
    dim(ctx, CHECK_JUDGE_TRIG, false);
    if (!st.continue_rec) return;
    st.In_Trig_mode = st.bakup_Trig_mode;
    if (!st.In_Trig_mode) ctx.ui.SetCtrlAttribute(SW_TRIG, ATTR_IMAGE_FILE, std::string_view(img::kTrigger));
}

int record_fun(Context& ctx, int, int, int event, void*, int, int) {
    auto& st = ctx.st;
    if (event != EVENT_COMMIT || st.error_gen || st.rec_sw_active) return 0;
    if (st.recording_data) end_run_with_saving(ctx);
    else start_run(ctx);
    return 0;
}

void record_off_fun(Context& ctx, bool save) {
    auto& st = ctx.st;
    st.recording_data = 0;
    st.rec_sw_active = 0;
    if (save) {
        if (st.data_count != 0) File_save(ctx);
        else ctx.ui.SetCtrlVal(TEXTMSG_FNAME, std::string_view("   "));
    }
    for (int control : kUndimmedAtEnd) dim(ctx, control, false);
    ctx.ui.SetCtrlVal(TEXTMSG_REC2, std::string_view("START"));
    ctx.ui.SetCtrlAttribute(SW_RECORD, ATTR_IMAGE_FILE, std::string_view(img::kRecordIdle));
    ctx.ui.SetCtrlAttribute(TEXTTITLE_REC, ATTR_TEXT_COLOR, kWhite);
    if (!st.continue_rec) dim(ctx, NUM_recTIME, false);
    if (st.auto_off_bak) Trans_cmd(ctx, CMD_AUTO_OFF);
}

void recorded_ReRecord(Context& ctx) {
    auto& st = ctx.st;
    st.file_name[0] = kChangedFileLetter;
    File_save(ctx);
    begin_file(ctx, kChangedFileLetter);
    reset_counts(ctx);
}

int Rec_kind_select(Context& ctx, int, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    auto& st = ctx.st;
    st.continue_rec = !st.continue_rec;
    dim(ctx, NUM_recTIME, st.continue_rec);
    return 0;
}

int recTime(Context& ctx, int, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    float cycle = 0.0f;
    ctx.ui.GetCtrlVal(NUM_recTIME, cycle);
    ctx.ui.SetCtrlVal(NUM_recTIME, cut_to_tenths(cycle));
    return 0;
}

}  // namespace vx
