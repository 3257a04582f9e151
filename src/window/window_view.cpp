/*
 * Brings the toolkit up to date from two arrays of looks, the wanted and the written, indexed by
 * control id less the first id. flush() visits the touched controls, write() compares each field
 * and records the look as written, and the title and focus follow last.
 */
#include "window/window_view.h"

namespace vx {
namespace {

// Whether `wanted` has something that `written` does not show yet.
template <typename T>
bool changed(const std::optional<T>& wanted, const std::optional<T>& written) {
    // An unset wish writes nothing, so the control keeps what it had.
    return wanted && wanted != written;
}

}  // namespace

// Marks the control as touched, or flush() would skip it. If 5.0 is wanted and the user types 7.0,
// the next flush puts 5.0 back.
void WindowView::forgetValue(int control) {
    touched_.set(index(control));
    written_[index(control)].value.reset();
    written_[index(control)].box.reset();
}

void WindowView::write(Ui& ui, int control, const ControlLook& wanted, ControlLook& written) {
    if (changed(wanted.text, written.text)) ui.setValue(control, std::string_view(*wanted.text));
    if (changed(wanted.textColor, written.textColor)) ui.setAttribute(control, ATTR_TEXT_COLOR, *wanted.textColor);
    if (changed(wanted.image, written.image)) {
        // A picture shows an image; a button carries one.
        if (control == PICTURE_LIMITS_ALARM) ui.showImage(control, *wanted.image);
        else ui.setAttribute(control, ATTR_IMAGE_FILE, std::string_view(*wanted.image));
    }
    if (changed(wanted.dimmed, written.dimmed)) ui.setAttribute(control, ATTR_DIMMED, *wanted.dimmed ? 1 : 0);
    if (changed(wanted.controlMode, written.controlMode))
        ui.setAttribute(control, ATTR_CONTROL_MODE, *wanted.controlMode);
    // The range first: a field holds its value within it.
    if (changed(wanted.range, written.range)) {
        ui.setAttribute(control, ATTR_MIN_VALUE, wanted.range->minimum);
        ui.setAttribute(control, ATTR_MAX_VALUE, wanted.range->maximum);
        ui.setAttribute(control, ATTR_PRECISION, wanted.range->digits);
    }
    if (changed(wanted.value, written.value)) ui.setValue(control, *wanted.value);
    if (changed(wanted.box, written.box)) ui.setValue(control, *wanted.box);
    written = wanted;
}

void WindowView::flush(Ui& ui) {
    for (std::size_t i = 0; i < kControls; ++i)
        if (touched_[i] && wanted_[i] != written_[i])
            write(ui, static_cast<int>(i) + kFirstControlId, wanted_[i], written_[i]);
    touched_.reset();
    // An empty title counts as none set.
    if (!title_.empty() && title_ != titleWritten_) {
        ui.setWindowTitle(title_);
        titleWritten_ = title_;
    }
    // Focus is a single request, not a state to compare, so it is cleared afterwards.
    if (focus_) ui.setFocus(*focus_);
    focus_.reset();
}

}  // namespace vx
