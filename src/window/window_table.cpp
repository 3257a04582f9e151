/*
 * Lays the whole window out as one constexpr array of control definitions and answers lookups in
 * it. Small builders start from the blank definition of base() and set what their kind of control
 * needs; tip() goes round a finished definition and adds its tooltip. The array is built at
 * compile time and is const, so there is no start-up order to respect. Callers get a view of it or
 * a pointer into it, not a copy.
 */
#include "window/window_table.h"

#include <array>

#include "window/colours.h"

namespace vx {
namespace {

// Colours are 0xRRGGBB: 0xCC6633, the captions' colour, is red 204, green 102 and blue 51.
constexpr int kAreaFrame = 0xE0E0E0;
constexpr int kModeBox = 0xD2D2D2;
constexpr int kTitleBox = 0xFF95CA;
constexpr int kCaptionColor = 0xCC6633;
constexpr int kLabelColor = 0x505050;
constexpr int kUnitColor = 0x303030;
// From the key column's left edge at 412 or 413 this reaches to 503 or 504, inside the client
// width of 512.
constexpr int kButtonWidth = 91;
// The seven keys stand 45 or 46 below one another (tops 3, 48, 93, 139, 184, 229, 275), so this
// height leaves a gap of 8 or 9. Above 45, neighbouring keys would overlap.
constexpr int kButtonHeight = 37;
constexpr int kCaptionPt = 12;

// The values go by position, in the order of ControlDef's members: a member added, removed or
// moved there needs the same change here, or values land in the wrong place. A blank control has
// no place, size, image or tooltip and delivers no events. The colours are kNoColor and not 0,
// because 0 would be black.
constexpr ControlDef base(int id, const char* name, Kind kind) {
    return ControlDef{id, name, kind, "", 0, 0, 0, 0, 0, kNoColor, kNoColor, false, nullptr,
                      false, false, {}, 0, 0, 0, ""};
}

// Takes the definition by value, so it changes its own copy and can go round the result of any
// builder. The table keeps just the pointer, so the text must live as long as the program, as
// string literals do.
constexpr ControlDef tip(ControlDef d, const char* toolTip) {
    d.toolTip = toolTip;
    return d;
}

// A timer has no place or look, and the definition holds no period for it: the table says no more
// than that it exists and whether its events are acted on.
constexpr ControlDef timer(int id, const char* name, bool events) {
    auto d = base(id, name, Kind::Timer);
    d.deliversEvents = events;
    return d;
}

// The order is top before left, then width before height, as in the table's rows: 5, 6, 398, 216
// is a frame from top 5 to 221 and from left 6 to 404. Swapped arguments would still compile.
constexpr ControlDef deco(int id, const char* name, int top, int left, int w, int h, int fill) {
    auto d = base(id, name, Kind::Decoration);
    d.top = top, d.left = left, d.width = w, d.height = h, d.fillColor = fill;
    return d;
}

// Width and height are left at 0 for texts that may be as large as they need. Those given a box,
// such as the reading's unit with 37 by 29, keep it whatever the text.
constexpr ControlDef text(int id, const char* name, Kind kind, const char* t, int top, int left,
                          int pt, int color, int w = 0, int h = 0) {
    auto d = base(id, name, kind);
    d.text = t, d.top = top, d.left = left, d.width = w, d.height = h;
    d.pointSize = pt, d.textColor = color;
    return d;
}

// Captions share one point size and colour and have no box of their own, so a longer text grows to
// the right from `left`.
constexpr ControlDef caption(int id, const char* name, const char* t, int top, int left) {
    return text(id, name, Kind::Caption, t, top, left, kCaptionPt, kCaptionColor);
}

// A display whose text stands at a fixed right edge and never leaves its box.
constexpr ControlDef rightDisplay(int id, const char* name, int top, int right, int w, int h, int pt) {
    // The place is given by its right edge and turned into a left one: the reading, with right
    // edge 192 and width 146, starts at 46. A wider box thus grows to the left and the digits stay
    // next to their unit.
    auto d = text(id, name, Kind::Display, "", top, right - w, pt, kNoColor, w, h);
    d.rightAligned = true;
    return d;
}

// `image` may be nullptr, as for the MODE key, which has no picture at load. `dimmed` is true for
// every key but POWER, so at load that is the one key that can be pressed.
constexpr ControlDef button(int id, const char* name, int top, int left, bool events,
                            const char* image, bool dimmed) {
    auto d = base(id, name, Kind::PictureButton);
    d.top = top, d.left = left, d.width = kButtonWidth, d.height = kButtonHeight;
    d.deliversEvents = events, d.image = image, d.dimmedAtLoad = dimmed;
    return d;
}

// The label's text goes into `text` and its colour into `textColor`, so the colour is not that of
// the digits. A field without a label, such as the two limits, passes "" and leaves the label's
// place at 0, 0.
constexpr ControlDef numeric(int id, const char* name, const char* label, int top, int left, int w,
                             bool events, NumericSetup setup, int labelTop = 0, int labelLeft = 0) {
    auto d = base(id, name, Kind::NumericField);
    d.text = label, d.top = top, d.left = left, d.width = w, d.height = 24;
    d.deliversEvents = events, d.numeric = setup, d.labelTop = labelTop, d.labelLeft = labelLeft;
    d.textColor = kLabelColor;
    return d;
}

// The box and its label are placed apart, each with a top and left of its own. `value` is 1 for
// checked at load: of the two polarity options None starts with 1 and +(N),-(S) with 0, and
// exactly one of them must start checked.
constexpr ControlDef box(int id, const char* name, Kind kind, const char* label, int top, int left,
                         bool events, int value, int labelTop, int labelLeft, int labelColor) {
    auto d = base(id, name, kind);
    d.text = label, d.top = top, d.left = left, d.deliversEvents = events, d.boxValue = value;
    d.labelTop = labelTop, d.labelLeft = labelLeft, d.textColor = labelColor;
    return d;
}

constexpr ControlDef picture(int id, const char* name, int top, int left, int w, int h, const char* image) {
    auto d = base(id, name, Kind::Picture);
    d.top = top, d.left = left, d.width = w, d.height = h, d.image = image;
    return d;
}

// What each control does or shows, as its tooltip says it.
constexpr const char* kPowerTip = "POWER: switches the meter on or off";
constexpr const char* kHoldTip = "REAL/HOLD: holds the meter's reading, or lets it follow the field again";
constexpr const char* kModeTip = "MODE: the meter's next measuring mode, DC, DC*10, AC in turn (not while it holds)";
constexpr const char* kZeroTip =
    "ZERO/RESET: takes the field now as the meter's zero, and clears the captured reading and its judgment";
constexpr const char* kTriggerTip =
    "TRIGGER: arms or disarms the capture. While it is armed (the key blinks), F9 or a right click on the "
    "window captures the reading; with Judg. checked it is judged OK or NG";
// The number of readings and the letter of the file name are plain words here, not taken from a
// constant, so a change of either in the recording has to be made in this text too.
constexpr const char* kRecordTip =
    "REC: starts or stops a recording into a CSV file in the VX-350lab folder: a reading every REC Cycle "
    "seconds, and every capture. After 12,000 readings it goes on in a new file whose name begins with C";
constexpr const char* kOpenTip = "Open Data: shows a data file, with the spreadsheet program a click away";
// The bounds repeat those of kRecCycle in words; change both together.
constexpr const char* kCycleTip = "REC Cycle: seconds between two recorded readings, 0.1 to 60";
constexpr const char* kTrigOnlyTip =
    "Trig Only: a recording keeps only the captured readings, none at the REC Cycle; REC arms the trigger";
constexpr const char* kJudgmentTip = "Judg.: judges every captured reading OK or NG against the lower and upper limit";
constexpr const char* kMinimumTip = "Lower limit of the judgment, in mT";
constexpr const char* kMaximumTip = "Upper limit of the judgment, in mT";
constexpr const char* kLimitsAlarmTip = "Blinks while the lower limit is above the upper one";
constexpr const char* kPolarityTip =
    "+(N),-(S): judges the signed reading, a north pole positive, a south pole negative (DC only)";
constexpr const char* kMagnitudeTip = "None: judges the size of the reading, whichever the pole (always in AC)";
constexpr const char* kReadingTip = "The meter's reading in mT; ----- over range, Err and a number for a meter error";
constexpr const char* kNorthTip = "N: the reading is of a north pole";
constexpr const char* kSouthTip = "S: the reading is of a south pole";
constexpr const char* kAcSymbolTip = "~: an AC reading";
constexpr const char* kRealTip = "REAL: the reading follows the field";
constexpr const char* kHeldTip = "HOLD: the meter holds its reading";
constexpr const char* kDcTip = "DC: a steady field, in steps of 0.1 mT";
constexpr const char* kDc10Tip = "DC*10: a steady field, ten times finer, in steps of 0.01 mT";
constexpr const char* kAcTip = "AC: an alternating field, its size";
constexpr const char* kLoadingTip = "Loading: the meter is starting up";
constexpr const char* kCaptureTip =
    "The captured reading: while TRIGGER is armed, F9 or a right click on the window captures";
constexpr const char* kCaptureNorthTip = "N: the captured reading is of a north pole";
constexpr const char* kCaptureSouthTip = "S: the captured reading is of a south pole";
constexpr const char* kOkTip = "OK: the captured reading lies within the limits (with Judg. checked)";
constexpr const char* kNgTip = "NG: the captured reading lies outside the limits or over range (with Judg. checked)";
constexpr const char* kFileNameTip = "File Name: the data file being recorded, or the last one written";
constexpr const char* kDataCountTip = "dCount: the readings in the current data file";

// In the order initial, minimum, maximum, increment, digits: the field starts at 1.0 s, goes from
// 0.1 to 60.0 in steps of 0.1 and shows one decimal.
constexpr NumericSetup kRecCycle{1.0, 0.1, 60.0, 0.1, 1};
// Both limits use this setup. They start equal at 0.0, so at load the lower limit is not above the
// upper one, which matches the limits-in-order picture the alarm starts with. A step changes a
// limit by 1.0 mT, while the one decimal leaves room for values such as 12.5.
constexpr NumericSetup kLimit{0.0, -3000.0, 3000.0, 1.0, 1};

// The element type and the size are deduced from the rows, so each row must be a ControlDef, as
// every builder returns. The rows do not follow the places on the window (the keys run from the
// bottom up), which is why the Tab order is a list of its own below.
constexpr std::array kWindow = {
    timer(TICK_TIMER, "TICK_TIMER", true),
    deco(AREA_MEASURE, "AREA_MEASURE", 5, 6, 398, 216, kAreaFrame),
    deco(AREA_RECORD, "AREA_RECORD", 229, 6, 397, 85, kAreaFrame),
    tip(button(SW_OPEN_DATA, "SW_OPEN_DATA", 275, 413, true, "icon/open.png", true), kOpenTip),
    tip(button(SW_TRIGGER, "SW_TRIGGER", 184, 413, true, "icon/trigger_key.png", true), kTriggerTip),
    tip(button(SW_ZERO, "SW_ZERO", 139, 413, true, "icon/zero.png", true), kZeroTip),
    tip(button(SW_MODE, "SW_MODE", 93, 413, true, nullptr, true), kModeTip),
    tip(button(SW_HOLD, "SW_HOLD", 48, 413, true, "icon/hold.png", true), kHoldTip),
    tip(button(SW_POWER, "SW_POWER", 3, 412, true, "icon/power_key.png", false), kPowerTip),
    text(TITLE_MEASURE, "TITLE_MEASURE", Kind::Title, "Measure", 1, 85, 20, kWhite, 84, 27),
    text(TITLE_RECORD, "TITLE_RECORD", Kind::Title, "Record", 223, 171, 20, kWhite, 71, 27),
    tip(text(LABEL_FILE_NAME, "LABEL_FILE_NAME", Kind::Label, "File Name", 252, 25, 14, kLabelColor), kFileNameTip),
    tip(text(LABEL_DATA_COUNT, "LABEL_DATA_COUNT", Kind::Label, "dCount", 284, 270, 14, kLabelColor), kDataCountTip),
    deco(AREA_JUDGMENT, "AREA_JUDGMENT", 317, 6, 499, 64, kAreaFrame),
    deco(AREA_JUDGMENT_INNER, "AREA_JUDGMENT_INNER", 324, 15, 484, 52, kWindowBackground),
    tip(text(INDICATOR_DC, "INDICATOR_DC", Kind::Indicator, "DC", 142, 25, 27, kGreyAtLoad), kDcTip),
    tip(text(INDICATOR_DC10, "INDICATOR_DC10", Kind::Indicator, "DC*10", 174, 25, 27, kGreyAtLoad), kDc10Tip),
    caption(CAPTION_RECORD_ACTION, "CAPTION_RECORD_ACTION", "START", 245, 448),
    tip(text(INDICATOR_AC, "INDICATOR_AC", Kind::Indicator, "AC", 156, 145, 27, kGreyAtLoad), kAcTip),
    tip(text(LABEL_TRIGGER, "LABEL_TRIGGER", Kind::Label, "TRIGGER", 55, 288, 14, kLabelColor), kCaptureTip),
    deco(AREA_TITLE_MEASURE, "AREA_TITLE_MEASURE", 2, 62, 126, 24, kTitleBox),
    tip(text(INDICATOR_HOLD, "INDICATOR_HOLD", Kind::Indicator, "HOLD", 41, 138, 20, kGrey, 59, 27), kHeldTip),
    deco(AREA_TITLE_RECORD, "AREA_TITLE_RECORD", 224, 142, 126, 24, kTitleBox),
    caption(CAPTION_POWER, "CAPTION_POWER", "POWER", 13, 448),
    caption(CAPTION_DATA, "CAPTION_DATA", "Data", 292, 450),
    caption(CAPTION_REAL, "CAPTION_REAL", "REAL/", 51, 448),
    caption(CAPTION_OPEN, "CAPTION_OPEN", "Open", 275, 448),
    caption(CAPTION_TRIGGER, "CAPTION_TRIGGER", "TRIGGER", 194, 448),
    caption(CAPTION_RESET, "CAPTION_RESET", "RESET", 156, 449),
    caption(CAPTION_ZERO, "CAPTION_ZERO", "ZERO/", 143, 449),
    caption(CAPTION_MODE_AC, "CAPTION_MODE_AC", "AC", 109, 422),
    caption(CAPTION_MODE_DC, "CAPTION_MODE_DC", "DC", 95, 422),
    caption(CAPTION_MODE, "CAPTION_MODE", "MODE", 103, 449),
    caption(CAPTION_REC, "CAPTION_REC", "REC", 231, 449),
    text(UNIT_READING, "UNIT_READING", Kind::Unit, "mT", 96, 194, 22, kUnitColor, 37, 29),
    tip(button(SW_RECORD, "SW_RECORD", 229, 413, true, "icon/record_key.png", true), kRecordTip),
    tip(text(INDICATOR_READING_N, "INDICATOR_READING_N", Kind::Indicator, "N", 68, 24, 24, kGrey, 20, 32), kNorthTip),
    tip(text(INDICATOR_READING_S, "INDICATOR_READING_S", Kind::Indicator, "S", 96, 24, 24, kGrey, 20, 32), kSouthTip),
    deco(AREA_MODE, "AREA_MODE", 137, 16, 218, 73, kModeBox),
    tip(text(DISPLAY_FILE_NAME, "DISPLAY_FILE_NAME", Kind::Display, "", 254, 106, 14, kLabelColor, 280, 18),
        kFileNameTip),
    tip(text(SYMBOL_AC_DC, "SYMBOL_AC_DC", Kind::Display, "", 71, 202, 22, kUnitColor, 24, 29), kAcSymbolTip),
    text(UNIT_CAPTURE, "UNIT_CAPTURE", Kind::Unit, "mT", 106, 363, 14, kUnitColor),
    tip(rightDisplay(DISPLAY_CAPTURE, "DISPLAY_CAPTURE", 93, 361, 96, 36, 28), kCaptureTip),
    deco(AREA_READING, "AREA_READING", 38, 17, 218, 92, kWindowBackground),
    picture(PICTURE_BANNER, "PICTURE_BANNER", 19, 241, 156, 29, "icon/banner.png"),
    tip(text(INDICATOR_CAPTURE_S, "INDICATOR_CAPTURE_S", Kind::Indicator, "S", 102, 249, 14, kGrey), kCaptureSouthTip),
    tip(text(INDICATOR_CAPTURE_N, "INDICATOR_CAPTURE_N", Kind::Indicator, "N", 77, 249, 14, kGrey), kCaptureNorthTip),
    deco(AREA_CAPTURE, "AREA_CAPTURE", 70, 243, 148, 60, kWindowBackground),
    deco(AREA_FILE_NAME, "AREA_FILE_NAME", 250, 102, 287, 23, kWindowBackground),
    tip(text(INDICATOR_NG, "INDICATOR_NG", Kind::Indicator, "NG", 73, 356, 15, kGrey), kNgTip),
    tip(text(INDICATOR_OK, "INDICATOR_OK", Kind::Indicator, "OK", 73, 320, 15, kGrey), kOkTip),
    tip(text(INDICATOR_REAL, "INDICATOR_REAL", Kind::Indicator, "REAL", 41, 60, 20, kGrey, 55, 27), kRealTip),
    tip(rightDisplay(DISPLAY_READING, "DISPLAY_READING", 72, 192, 146, 58, 46), kReadingTip),
    tip(text(INDICATOR_LOADING, "INDICATOR_LOADING", Kind::Indicator, "Loading", 160, 252, 24, kGrey, 98, 32),
        kLoadingTip),
    tip(numeric(NUM_RECORD_CYCLE, "NUM_RECORD_CYCLE", "REC Cycle", 281, 94, 68, true, kRecCycle, 283, 25), kCycleTip),
    picture(PICTURE_PROBE, "PICTURE_PROBE", 159, 361, 32, 31, "icon/probe.png"),
    tip(box(CHECK_TRIG_ONLY, "CHECK_TRIG_ONLY", Kind::CheckBox, "Trig Only", 289, 223, true, 0, 273, 205, kLabelColor),
        kTrigOnlyTip),
    tip(box(CHECK_JUDGMENT, "CHECK_JUDGMENT", Kind::CheckBox, "Judg.", 336, 70, false, 0, 335, 25, kLabelColor),
        kJudgmentTip),
    text(UNIT_SECONDS, "UNIT_SECONDS", Kind::Unit, "SEC", 287, 162, 12, kUnitColor),
    tip(numeric(NUM_MAX, "NUM_MAX", "", 343, 238, 71, true, kLimit), kMaximumTip),
    tip(numeric(NUM_MIN, "NUM_MIN", "", 343, 105, 71, true, kLimit), kMinimumTip),
    text(UNIT_MIN, "UNIT_MIN", Kind::Unit, "mT", 350, 178, 12, kUnitColor),
    tip(box(OPTION_MAGNITUDE, "OPTION_MAGNITUDE", Kind::OptionBox, "None", 355, 364, true, 1, 353, 388, kUnitColor),
        kMagnitudeTip),
    text(UNIT_MAX, "UNIT_MAX", Kind::Unit, "mT", 350, 311, 12, kUnitColor),
    deco(AREA_DATA_COUNT, "AREA_DATA_COUNT", 281, 324, 65, 24, kWindowBackground),
    caption(CAPTION_HOLD, "CAPTION_HOLD", "HOLD", 65, 448),
    tip(box(OPTION_POLARITY, "OPTION_POLARITY", Kind::OptionBox, "+(N),-(S)", 337, 364, true, 0, 334, 380, kUnitColor),
        kPolarityTip),
    tip(text(DISPLAY_DATA_COUNT, "DISPLAY_DATA_COUNT", Kind::Display, "", 282, 332, 14, kUnitColor, 56, 22),
        kDataCountTip),
    tip(picture(PICTURE_LIMITS_ALARM, "PICTURE_LIMITS_ALARM", 345, 216, 10, 21, "icon/limits-in-order.png"), kLimitsAlarmTip),
};

// Stops the build when a row is lost or added by accident; adding a control on purpose means
// changing this number with it. It counts rows and does not compare their ids.
static_assert(kWindow.size() == 69);

// Row by row: the first six keys of the key column, each a row of its own;
// the record row, with Open Data at its right; the judgment row.
constexpr std::array<int, 14> kTabOrder = {
    SW_POWER, SW_HOLD, SW_MODE, SW_ZERO, SW_TRIGGER, SW_RECORD,
    NUM_RECORD_CYCLE, CHECK_TRIG_ONLY, SW_OPEN_DATA,
    CHECK_JUDGMENT, NUM_MIN, NUM_MAX, OPTION_POLARITY, OPTION_MAGNITUDE,
};

}  // namespace

// The array lives as long as the program, so the span may be kept.
std::span<const ControlDef> window_table() { return kWindow; }

// Gives ids, not definitions: a caller that needs the definition passes the id to find_control().
std::span<const int> tab_order() { return kTabOrder; }

// A walk from the first row to the match, at most 69 comparisons. The result points to the table's
// own row, so it stays valid and must not be freed.
const ControlDef* find_control(int id) {
    // The reference matters: with a copy in `d`, the address returned would be that of a local
    // variable already gone.
    for (const auto& d : kWindow)
        if (d.id == id) return &d;
    // An id without a row gives nullptr, so the caller has to test the result unless it knows the
    // id is in the table.
    return nullptr;
}

}  // namespace vx
