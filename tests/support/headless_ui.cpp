/*
 * Keeps the window's controls in a map filled from the window table, and turns simulated gestures
 * into calls on the event handler. Setters and getters work on that map, and numeric fields are
 * held within their range. A gesture first checks that the control can be operated, then stores
 * its value, then commits, so the handler finds the new value when it asks. Ticks pass only while
 * the timer attribute is on.
 */
#include "tests/support/headless_ui.h"

#include <algorithm>

#include "console/status_line.h"
#include "window/control_ids.h"
#include "window/window_table.h"

namespace vx {

HeadlessUi::HeadlessUi(std::function<void(std::string_view line)> tellPopup) : tellPopup_(std::move(tellPopup)) {}

int HeadlessUi::loadWindow() {
    controls_.clear();
    for (const auto& d : window_table()) {
        HeadlessControl c;
        c.text = d.text;
        c.dimmed = d.dimmedAtLoad;
        if (d.kind == Kind::NumericField) {
            c.numeric = true;
            c.value = static_cast<float>(d.numeric.initial);
            c.minimum = d.numeric.minimum;
            c.maximum = d.numeric.maximum;
            c.digits = d.numeric.digits;
        }
        if (d.kind == Kind::CheckBox || d.kind == Kind::OptionBox) c.boxValue = d.boxValue;
        controls_[d.id] = c;
    }
    quitRequested_ = false;
    return 1;
}

void HeadlessUi::quitEventLoop(int) { quitRequested_ = true; }

void HeadlessUi::discardWindow() {
    // With the timer off, a tick after the window is gone delivers nothing, though the handler
    // stays set.
    timerEnabled_ = false;
    controls_.clear();
}

void HeadlessUi::setValue(int control, std::string_view text) { controls_[control].text = text; }

void HeadlessUi::setValue(int control, double value) {
    auto& c = controls_[control];
    if (c.numeric) value = std::clamp(value, c.minimum, c.maximum);
    c.value = static_cast<float>(value);
}

void HeadlessUi::setValue(int control, int value) {
    auto& c = controls_[control];
    // Goes through the double overload so that whole numbers are clamped to the range too; for
    // other controls the number is the box state.
    if (c.numeric) setValue(control, static_cast<double>(value));
    else c.boxValue = value;
}

void HeadlessUi::getValue(int control, float& value) { value = controls_[control].value; }

void HeadlessUi::getValue(int control, int& value) { value = controls_[control].boxValue; }

void HeadlessUi::setAttribute(int control, Attribute attr, int value) {
    auto& c = controls_[control];
    switch (attr) {
    case ATTR_DIMMED: c.dimmed = value != 0; break;
    case ATTR_CONTROL_MODE: c.mode = value; break;
    case ATTR_PRECISION: c.digits = value; break;
    case ATTR_ENABLED:
        if (control == TICK_TIMER) timerEnabled_ = value != 0;
        break;
    case ATTR_MIN_VALUE:
    // Bounds are kept as doubles, and the double overload also moves the value into the new range.
    case ATTR_MAX_VALUE: setAttribute(control, attr, static_cast<double>(value)); break;
    case ATTR_TEXT_COLOR:
    case ATTR_TEXT_JUSTIFY:
    case ATTR_IMAGE_FILE: break;
    }
}

void HeadlessUi::setAttribute(int control, Attribute attr, double value) {
    auto& c = controls_[control];
    if (attr == ATTR_MIN_VALUE) c.minimum = value;
    else if (attr == ATTR_MAX_VALUE) c.maximum = value;
    else return setAttribute(control, attr, static_cast<int>(value));
    // Narrowing the range brings an outside value to the nearest bound.
    if (c.numeric && c.minimum <= c.maximum)
        c.value = static_cast<float>(std::clamp(static_cast<double>(c.value), c.minimum, c.maximum));
}

void HeadlessUi::getAttribute(int control, Attribute attr, int& value) {
    const auto& c = controls_[control];
    switch (attr) {
    case ATTR_DIMMED: value = c.dimmed; break;
    case ATTR_CONTROL_MODE: value = c.mode; break;
    case ATTR_PRECISION: value = c.digits; break;
    case ATTR_ENABLED: value = control == TICK_TIMER && timerEnabled_; break;
    default: value = 0; break;
    }
}

void HeadlessUi::showMessage(std::string_view title, std::string_view message) {
    if (tellPopup_) tellPopup_(notice_line(title, message));
}

// The event carries no value; a handler reads it back from the control. Without a handler the
// result is false as well.
bool HeadlessUi::commit(int control) {
    const auto& c = controls_[control];
    if (c.dimmed || c.mode == CONTROL_INDICATOR || !handler_) return false;
    handler_->controlEvent(control, EVENT_COMMIT, 0, 0);
    return true;
}

bool HeadlessUi::enterValue(int control, double value) {
    const auto& c = controls_[control];
    // Tested before storing, although `commit` tests it again, so that a refused entry leaves the
    // old value in place.
    if (c.dimmed || c.mode == CONTROL_INDICATOR) return false;
    setValue(control, value);
    return commit(control);
}

bool HeadlessUi::toggleBox(int control) {
    auto& c = controls_[control];
    if (c.dimmed || c.mode == CONTROL_INDICATOR) return false;
    const auto* def = find_control(control);
    // An option box stays checked when clicked again, while a check box goes from 1 to 0 and back.
    // Other option boxes are not cleared here.
    c.boxValue = (def && def->kind == Kind::OptionBox) ? 1 : !c.boxValue;
    return commit(control);
}

void HeadlessUi::rightClick() {
    if (handler_) handler_->windowEvent(EVENT_RIGHT_CLICK, 0, 0);
}

void HeadlessUi::keyPress(int keyCode) {
    if (handler_) handler_->windowEvent(EVENT_KEYPRESS, keyCode, 0);
}

void HeadlessUi::close() {
    if (handler_) handler_->windowEvent(EVENT_CLOSE, 0, 0);
}

void HeadlessUi::tick() {
    if (timerEnabled_ && handler_) handler_->controlEvent(TICK_TIMER, EVENT_TIMER_TICK, 0, 0);
}

}  // namespace vx
