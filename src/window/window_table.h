#pragma once
// The main window as data: every control with its kind, texts, place, look,
// initial value and whether the core acts on its events. The Qt backend
// builds the window from it.
#include <span>

#include "window/control_ids.h"

namespace vx {

enum class Kind {
    Timer,
    PictureButton,
    NumericField,
    CheckBox,
    OptionBox,
    Indicator,
    Display,
    Title,
    Caption,
    Label,
    Unit,
    Picture,
    Decoration,
};

inline constexpr int kNoColor = -1;  // the toolkit's default

struct NumericSetup {
    double initial, minimum, maximum, increment;
    int digits;
};

struct ControlDef {
    int id;
    const char* constant;
    Kind kind;
    const char* text;      // text, label of a box or field, caption; "" when none
    int top, left, width, height;  // width/height 0: as large as the text needs
    int pointSize;         // 0: the toolkit's default
    int textColor;         // 0xRRGGBB or kNoColor
    int fillColor;         // decorations: frame fill; kNoColor for none
    bool deliversEvents;   // the core acts on its events
    const char* image;     // buttons and pictures: image file at load; nullptr when none
    bool dimmedAtLoad;
    bool rightAligned;
    NumericSetup numeric;  // numeric fields
    int boxValue;          // boxes: 1 checked
    int labelTop, labelLeft;  // boxes and fields with a label of their own
    const char* toolTip;   // what the control does or shows, also on its label; "" when none
};

inline constexpr const char* kWindowTitle = "VX-350lab";
// The title while the trigger is armed: how to capture.
inline constexpr const char* kDisconnectedWindowTitle = "VX-350lab — meter disconnected: looking for it every second";
inline constexpr const char* kArmedWindowTitle = "VX-350lab — trigger armed: F9 or right click captures";
inline constexpr int kClientWidth = 512;
inline constexpr int kClientHeight = 384;
inline constexpr int kWindowBackground = 0xECE9D8;

std::span<const ControlDef> window_table();
const ControlDef* find_control(int id);
// The operable controls in the order Tab visits them: row by row from the
// top, each row from the left.
std::span<const int> tab_order();

}  // namespace vx
