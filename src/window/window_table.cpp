#include "window/window_table.h"

#include <array>

#include "app/tick.h"
#include "judge/limits.h"
#include "judge/trigger.h"
#include "meter/meter_keys.h"
#include "record/recording_run.h"
#include "record/spreadsheet_opener.h"
#include "window/colours.h"

namespace vx {
namespace {

constexpr int kAreaFrame = 0xE0E0E0;
constexpr int kModeBox = 0xD2D2D2;
constexpr int kTitleBox = 0xFF95CA;
constexpr int kCaptionColor = 0xCC6633;
constexpr int kLabelColor = 0x505050;
constexpr int kUnitColor = 0x303030;
constexpr int kButtonWidth = 91;
constexpr int kButtonHeight = 37;
constexpr int kCaptionPt = 12;

constexpr ControlDef base(int id, const char* name, Kind kind) {
    return ControlDef{id, name, kind, "", 0, 0, 0, 0, 0, kNoColor, kNoColor, nullptr, nullptr,
                      false, false, {}, 0, 0, 0};
}

constexpr ControlDef timer(int id, const char* name, CtrlCallback cb) {
    auto d = base(id, name, Kind::Timer);
    d.callback = cb;
    return d;
}

constexpr ControlDef deco(int id, const char* name, int top, int left, int w, int h, int fill) {
    auto d = base(id, name, Kind::Decoration);
    d.top = top, d.left = left, d.width = w, d.height = h, d.fillColor = fill;
    return d;
}

constexpr ControlDef text(int id, const char* name, Kind kind, const char* t, int top, int left,
                          int pt, int color, int w = 0, int h = 0) {
    auto d = base(id, name, kind);
    d.text = t, d.top = top, d.left = left, d.width = w, d.height = h;
    d.pointSize = pt, d.textColor = color;
    return d;
}

constexpr ControlDef caption(int id, const char* name, const char* t, int top, int left) {
    return text(id, name, Kind::Caption, t, top, left, kCaptionPt, kCaptionColor);
}

// A display whose text grows to the left from a fixed right edge.
constexpr ControlDef rightDisplay(int id, const char* name, int top, int right, int w, int h, int pt) {
    auto d = text(id, name, Kind::Display, "", top, right - w, pt, kNoColor, w, h);
    d.rightAligned = true;
    return d;
}

constexpr ControlDef button(int id, const char* name, int top, int left, CtrlCallback cb,
                            const char* image, bool dimmed) {
    auto d = base(id, name, Kind::PictureButton);
    d.top = top, d.left = left, d.width = kButtonWidth, d.height = kButtonHeight;
    d.callback = cb, d.image = image, d.dimmedAtLoad = dimmed;
    return d;
}

constexpr ControlDef numeric(int id, const char* name, const char* label, int top, int left, int w,
                             CtrlCallback cb, NumericSetup setup, int labelTop = 0, int labelLeft = 0) {
    auto d = base(id, name, Kind::NumericField);
    d.text = label, d.top = top, d.left = left, d.width = w, d.height = 24;
    d.callback = cb, d.numeric = setup, d.labelTop = labelTop, d.labelLeft = labelLeft;
    d.textColor = kLabelColor;
    return d;
}

constexpr ControlDef box(int id, const char* name, Kind kind, const char* label, int top, int left,
                         CtrlCallback cb, int value, int labelTop, int labelLeft, int labelColor) {
    auto d = base(id, name, kind);
    d.text = label, d.top = top, d.left = left, d.callback = cb, d.boxValue = value;
    d.labelTop = labelTop, d.labelLeft = labelLeft, d.textColor = labelColor;
    return d;
}

constexpr ControlDef picture(int id, const char* name, int top, int left, int w, int h, const char* image) {
    auto d = base(id, name, Kind::Picture);
    d.top = top, d.left = left, d.width = w, d.height = h, d.image = image;
    return d;
}

constexpr NumericSetup kRecCycle{1.0, 0.1, 60.0, 0.1, 1};
constexpr NumericSetup kLimit{0.0, -3000.0, 3000.0, 1.0, 1};

constexpr std::array kWindow = {
    timer(TIMER, "TIMER", &Time_process),
    deco(DECORATION_2, "DECORATION_2", 5, 6, 398, 216, kAreaFrame),
    deco(DECORATION, "DECORATION", 229, 6, 397, 85, kAreaFrame),
    button(SW_OPEN, "SW_OPEN", 275, 413, &excel_open, "icon/open.png", true),
    button(SW_TRIG, "SW_TRIG", 184, 413, &trigger_fun, "icon/trigger_key.png", true),
    button(SW_ZERO, "SW_ZERO", 139, 413, &zero_fun, "icon/zero.png", true),
    button(SW_MODE, "SW_MODE", 93, 413, &modeSelect_fun, nullptr, true),
    button(SW_HOLD, "SW_HOLD", 48, 413, &peakHold_fun, "icon/hold.png", true),
    button(SW_POWER, "SW_POWER", 3, 412, &Power_OnOff, "icon/power_key.png", false),
    text(TEXTMSG, "TEXTMSG", Kind::Title, "Measure", 1, 85, 20, kWhite, 84, 27),
    text(TEXTTITLE_REC, "TEXTTITLE_REC", Kind::Title, "Record", 223, 171, 20, kWhite, 71, 27),
    text(TEXTMSG_8, "TEXTMSG_8", Kind::Label, "File Name", 252, 25, 14, kLabelColor),
    text(TEXTMSG_9, "TEXTMSG_9", Kind::Label, "dCount", 284, 270, 14, kLabelColor),
    deco(DECORATION_7, "DECORATION_7", 317, 6, 499, 64, kAreaFrame),
    deco(DECORATION_9, "DECORATION_9", 324, 15, 484, 52, kWindowBackground),
    text(TEXTMSG_DC, "TEXTMSG_DC", Kind::Indicator, "DC", 142, 25, 27, kGreyAtLoad),
    text(TEXTMSG_DC10, "TEXTMSG_DC10", Kind::Indicator, "DC*10", 174, 25, 27, kGreyAtLoad),
    caption(TEXTMSG_REC2, "TEXTMSG_REC2", "START", 245, 448),
    text(TEXTMSG_AC_AUTO, "TEXTMSG_AC_AUTO", Kind::Indicator, "AC", 156, 145, 27, kGreyAtLoad),
    text(TEXTMSG_5, "TEXTMSG_5", Kind::Label, "TRIGGER", 55, 288, 14, kLabelColor),
    deco(DECORATION_6, "DECORATION_6", 2, 62, 126, 24, kTitleBox),
    text(TEXTMSG_HOLD, "TEXTMSG_HOLD", Kind::Indicator, "HOLD", 41, 138, 20, kGrey, 59, 27),
    deco(DECORATION_1, "DECORATION_1", 224, 142, 126, 24, kTitleBox),
    caption(TEXTMSG_16, "TEXTMSG_16", "POWER", 13, 448),
    caption(TEXTMSG_28, "TEXTMSG_28", "Data", 292, 450),
    caption(TEXTMSG_17, "TEXTMSG_17", "REAL/", 51, 448),
    caption(TEXTMSG_27, "TEXTMSG_27", "Open", 275, 448),
    caption(TEXTMSG_22, "TEXTMSG_22", "TRIGGER", 194, 448),
    caption(TEXTMSG_20, "TEXTMSG_20", "RESET", 156, 449),
    caption(TEXTMSG_21, "TEXTMSG_21", "ZERO/", 143, 449),
    caption(TEXTMSG_39, "TEXTMSG_39", "AC", 109, 422),
    caption(TEXTMSG_38, "TEXTMSG_38", "DC", 95, 422),
    caption(TEXTMSG_19, "TEXTMSG_19", "MODE", 103, 449),
    caption(TEXTMSG_REC1, "TEXTMSG_REC1", "REC", 231, 449),
    text(TEXTMSG_26, "TEXTMSG_26", Kind::Unit, "mT", 96, 194, 22, kUnitColor, 37, 29),
    button(SW_RECORD, "SW_RECORD", 229, 413, &record_fun, "icon/record_key.png", true),
    text(TEXTMSG_cN, "TEXTMSG_cN", Kind::Indicator, "N", 68, 24, 24, kGrey, 20, 32),
    text(TEXTMSG_cS, "TEXTMSG_cS", Kind::Indicator, "S", 96, 24, 24, kGrey, 20, 32),
    deco(DECORATION_10, "DECORATION_10", 137, 16, 218, 73, kModeBox),
    text(TEXTMSG_FNAME, "TEXTMSG_FNAME", Kind::Display, "", 254, 106, 14, kLabelColor, 280, 18),
    text(TEXTSYM_ACDC, "TEXTSYM_ACDC", Kind::Display, "", 71, 202, 22, kUnitColor, 24, 29),
    text(TEXTMSG_31, "TEXTMSG_31", Kind::Unit, "mT", 106, 363, 14, kUnitColor),
    rightDisplay(TEXTMSG_TRIG, "TEXTMSG_TRIG", 93, 361, 96, 36, 28),
    deco(DECORATION_4, "DECORATION_4", 38, 17, 218, 92, kWindowBackground),
    picture(PICTURE_2, "PICTURE_2", 19, 241, 156, 29, "icon/banner.png"),
    text(TEXTMSG_tS, "TEXTMSG_tS", Kind::Indicator, "S", 102, 249, 14, kGrey),
    text(TEXTMSG_tN, "TEXTMSG_tN", Kind::Indicator, "N", 77, 249, 14, kGrey),
    deco(DECORATION_11, "DECORATION_11", 70, 243, 148, 60, kWindowBackground),
    deco(DECORATION_8, "DECORATION_8", 250, 102, 287, 23, kWindowBackground),
    text(TEXTMSG_TRIG_NG, "TEXTMSG_TRIG_NG", Kind::Indicator, "NG", 73, 356, 15, kGrey),
    text(TEXTMSG_TRIG_OK, "TEXTMSG_TRIG_OK", Kind::Indicator, "OK", 73, 320, 15, kGrey),
    text(TEXTMSG_REAL, "TEXTMSG_REAL", Kind::Indicator, "REAL", 41, 60, 20, kGrey, 55, 27),
    rightDisplay(TEXTMSG_CUR, "TEXTMSG_CUR", 72, 192, 146, 58, 46),
    text(TEXTMSG_LOAD, "TEXTMSG_LOAD", Kind::Indicator, "Loading", 160, 252, 24, kGrey, 98, 32),
    numeric(NUM_recTIME, "NUM_recTIME", "REC Cycle", 281, 94, 68, &recTime, kRecCycle, 283, 25),
    picture(PICTURE, "PICTURE", 159, 361, 32, 31, "icon/probe.png"),
    box(CHECK_JUDGE_TRIG, "CHECK_JUDGE_TRIG", Kind::CheckBox, "Trig Only", 289, 223, &Rec_kind_select, 0,
        273, 205, kLabelColor),
    box(CHECK_JUDGE, "CHECK_JUDGE", Kind::CheckBox, "Judg.", 336, 70, nullptr, 0, 335, 25, kLabelColor),
    text(TEXTMSG_34, "TEXTMSG_34", Kind::Unit, "SEC", 287, 162, 12, kUnitColor),
    numeric(NUM_MAX, "NUM_MAX", "", 343, 238, 71, &Judge_max_min2, kLimit),
    numeric(NUM_MIN, "NUM_MIN", "", 343, 105, 71, &Judge_max_min1, kLimit),
    text(TEXTMSG_36, "TEXTMSG_36", Kind::Unit, "mT", 350, 178, 12, kUnitColor),
    box(CKBOX_NONE, "CKBOX_NONE", Kind::OptionBox, "None", 355, 364, &Judge_Select2, 1, 353, 388, kUnitColor),
    text(TEXTMSG_37, "TEXTMSG_37", Kind::Unit, "mT", 350, 311, 12, kUnitColor),
    deco(DECORATION_13, "DECORATION_13", 281, 324, 65, 24, kWindowBackground),
    caption(TEXTMSG_18, "TEXTMSG_18", "HOLD", 65, 448),
    box(CKBOX_NS, "CKBOX_NS", Kind::OptionBox, "+(N),-(S)", 337, 364, &Judge_Select1, 0, 334, 380, kUnitColor),
    text(TEXTMSG_DATACOUNT, "TEXTMSG_DATACOUNT", Kind::Display, "", 282, 332, 14, kUnitColor, 56, 22),
    picture(PICTURE_3, "PICTURE_3", 345, 216, 10, 21, "icon/buho1.bmp"),
};

static_assert(kWindow.size() == 69);

}  // namespace

std::span<const ControlDef> window_table() { return kWindow; }

const ControlDef* find_control(int id) {
    for (const auto& d : kWindow)
        if (d.id == id) return &d;
    return nullptr;
}

}  // namespace vx
