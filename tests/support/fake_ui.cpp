#include "tests/support/fake_ui.h"

#include <algorithm>
#include <cstdio>

#include "window/control_ids.h"
#include "window/window_table.h"

namespace vx::test {

FakeUi::FakeUi(OpLog* log) : log_(log) {}

int FakeUi::loadWindow() {
    if (failLoad_) return -1;
    for (const auto& d : window_table()) {
        FakeControl c;
        c.text = d.text;
        c.textColor = d.textColor;
        c.dimmed = d.dimmedAtLoad;
        c.rightAligned = d.rightAligned;
        if (d.image) c.image = d.image;
        if (d.kind == Kind::NumericField) {
            c.numeric = true;
            c.value = static_cast<float>(d.numeric.initial);
            c.minimum = d.numeric.minimum;
            c.maximum = d.numeric.maximum;
            c.digits = d.numeric.digits;
        }
        if (d.kind == Kind::CheckBox || d.kind == Kind::OptionBox) c.intValue = d.boxValue;
        controls_[d.id] = c;
    }
    loaded_ = true;
    return 1;
}

int FakeUi::showWindow() {
    if (failDisplay_) return -1;
    displayed_ = true;
    return 0;
}

void FakeUi::runEventLoop() {
    if (runBody_) runBody_();
}

void FakeUi::quitEventLoop(int) {
    quit_ = true;
    if (log_) log_->add("quit");
}

void FakeUi::discardWindow() {
    loaded_ = false;
    if (log_) log_->add("discard");
}

void FakeUi::setValue(int control, std::string_view text) { controls_[control].text = text; }

void FakeUi::setValue(int control, double value) {
    auto& c = controls_[control];
    if (c.numeric) value = std::clamp(value, c.minimum, c.maximum);
    c.value = static_cast<float>(value);
}

void FakeUi::setValue(int control, int value) { controls_[control].intValue = value; }

void FakeUi::getValue(int control, float& value) { value = controls_[control].value; }

void FakeUi::getValue(int control, int& value) { value = controls_[control].intValue; }

void FakeUi::setAttribute(int control, Attribute attr, int value) {
    auto& c = controls_[control];
    switch (attr) {
    case ATTR_DIMMED: c.dimmed = value != 0; break;
    case ATTR_CONTROL_MODE: c.mode = value; break;
    case ATTR_TEXT_COLOR: c.textColor = value; break;
    case ATTR_TEXT_JUSTIFY: c.rightAligned = value == JUSTIFY_RIGHT; break;
    case ATTR_PRECISION: c.digits = value; break;
    case ATTR_ENABLED:
        if (control == TICK_TIMER) {
            timerEnabled_ = value != 0;
            if (log_) log_->add(value ? "timer on" : "timer off");
        }
        break;
    case ATTR_MIN_VALUE:
    case ATTR_MAX_VALUE: setAttribute(control, attr, static_cast<double>(value)); break;
    case ATTR_IMAGE_FILE: break;
    }
}

void FakeUi::setAttribute(int control, Attribute attr, double value) {
    auto& c = controls_[control];
    if (attr == ATTR_MIN_VALUE) c.minimum = value;
    else if (attr == ATTR_MAX_VALUE) c.maximum = value;
    else return setAttribute(control, attr, static_cast<int>(value));
    // Narrowing the range brings an outside value to the nearest bound.
    if (c.numeric && c.minimum <= c.maximum)
        c.value = static_cast<float>(std::clamp(static_cast<double>(c.value), c.minimum, c.maximum));
}

void FakeUi::setAttribute(int control, Attribute attr, std::string_view value) {
    if (attr == ATTR_IMAGE_FILE) controls_[control].image = value;
}

void FakeUi::getAttribute(int control, Attribute attr, int& value) {
    auto& c = controls_[control];
    switch (attr) {
    case ATTR_DIMMED: value = c.dimmed; break;
    case ATTR_CONTROL_MODE: value = c.mode; break;
    case ATTR_TEXT_COLOR: value = c.textColor; break;
    case ATTR_PRECISION: value = c.digits; break;
    case ATTR_ENABLED: value = control == TICK_TIMER ? timerEnabled_ : 0; break;
    default: value = 0; break;
    }
}

void FakeUi::setFocus(int control) { focus_ = control; }

void FakeUi::showImage(int control, std::string_view path) { controls_[control].image = path; }

void FakeUi::showMessage(std::string_view title, std::string_view message) {
    popups_.push_back({std::string(title), std::string(message), timerEnabled_});
    if (log_) log_->add("popup " + std::string(title));
}

void FakeUi::showNotice(std::string_view title, std::string_view message) {
    popups_.push_back({std::string(title), std::string(message), timerEnabled_, false});
    if (log_) log_->add("notice " + std::string(title));
}

int FakeUi::chooseFile(const FileSelectSettings& settings, std::string& path) {
    dialogs_.push_back(settings);
    if (answers_.empty()) return 0;
    auto answer = answers_.front();
    answers_.pop_front();
    if (answer.result > 0) path = answer.path;
    return answer.result;
}

std::string FakeUi::shown(int id) {
    const auto& c = controls_[id];
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", c.digits, static_cast<double>(c.value));
    return buf;
}

bool FakeUi::commit(int control) {
    const auto& c = controls_[control];
    if (c.dimmed || !handler_) return false;
    handler_->controlEvent(control, EVENT_COMMIT, 0, 0);
    return true;
}

bool FakeUi::enterValue(int control, double value) {
    auto& c = controls_[control];
    if (c.dimmed || c.mode == CONTROL_INDICATOR) return false;
    setValue(control, value);
    return commit(control);
}

bool FakeUi::toggleBox(int control) {
    auto& c = controls_[control];
    if (c.dimmed || c.mode == CONTROL_INDICATOR) return false;
    const auto* def = find_control(control);
    c.intValue = (def && def->kind == Kind::OptionBox) ? 1 : !c.intValue;
    return commit(control);
}

void FakeUi::rightClick() {
    if (handler_) handler_->windowEvent(EVENT_RIGHT_CLICK, 0, 0);
}

void FakeUi::keyPress(int keyCode) {
    if (handler_) handler_->windowEvent(EVENT_KEYPRESS, keyCode, 0);
}

void FakeUi::close() {
    if (handler_) handler_->windowEvent(EVENT_CLOSE, 0, 0);
}

void FakeUi::tick() {
    if (timerEnabled_ && handler_) handler_->controlEvent(TICK_TIMER, EVENT_TIMER_TICK, 0, 0);
}

}  // namespace vx::test
