#include "window/control_groups.h"

#include "window/colours.h"

namespace vx {

void dim_function_controls(Ui& ui, bool dimmed) {
    for (int control : kFunctionControls) ui.setAttribute(control, ATTR_DIMMED, dimmed ? 1 : 0);
}

void grey_indicators(Ui& ui) {
    for (int control : kIndicatorTexts) ui.setAttribute(control, ATTR_TEXT_COLOR, kGrey);
}

}  // namespace vx
