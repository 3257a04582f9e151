/*
 * Adds to the headless window a record of looks, popups, dialogs and questions, and answers
 * dialogs from queues filled beforehand. Values, ranges and the timer stay with the base class, so
 * overrides here pass on what the base also keeps. Timer switches, popups, quitting and discarding
 * also go to the optional log, where their order against other fakes can be checked.
 */
#include "tests/support/fake_ui.h"

#include <cstdio>

#include "window/control_ids.h"
#include "window/window_table.h"

namespace vx::test {

FakeUi::FakeUi(OpLog* log) : log_(log) {}

int FakeUi::loadWindow() {
    if (failLoad_) return -1;
    HeadlessUi::loadWindow();
    looks_.clear();
    // A control without an image has a null pointer in the table, which must not reach a
    // std::string, hence the empty text.
    for (const auto& d : window_table()) looks_[d.id] = {d.textColor, d.rightAligned, d.image ? d.image : ""};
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

void FakeUi::quitEventLoop(int code) {
    HeadlessUi::quitEventLoop(code);
    if (log_) log_->add("quit");
}

// The base version is not called, so control values and the timer state can still be read after
// the window is discarded.
void FakeUi::discardWindow() {
    loaded_ = false;
    if (log_) log_->add("discard");
}

void FakeUi::setAttribute(int control, Attribute attr, int value) {
    if (attr == ATTR_TEXT_COLOR) looks_[control].textColor = value;
    if (attr == ATTR_TEXT_JUSTIFY) looks_[control].rightAligned = value == JUSTIFY_RIGHT;
    if (attr == ATTR_ENABLED && control == TICK_TIMER && log_) log_->add(value ? "timer on" : "timer off");
    HeadlessUi::setAttribute(control, attr, value);
}

void FakeUi::setAttribute(int control, Attribute attr, std::string_view value) {
    if (attr == ATTR_IMAGE_FILE) looks_[control].image = value;
}

// The base answers 0 for a text colour, so that one is taken from the looks kept here.
void FakeUi::getAttribute(int control, Attribute attr, int& value) {
    if (attr == ATTR_TEXT_COLOR) value = looks_[control].textColor;
    else HeadlessUi::getAttribute(control, attr, value);
}

void FakeUi::showMessage(std::string_view title, std::string_view message) {
    popups_.push_back({std::string(title), std::string(message), timerEnabled()});
    if (log_) log_->add("popup " + std::string(title));
}

void FakeUi::showNotice(std::string_view title, std::string_view message) {
    popups_.push_back({std::string(title), std::string(message), timerEnabled(), false});
    if (log_) log_->add("notice " + std::string(title));
}

int FakeUi::chooseFile(const FileSelectSettings& settings, std::string& path) {
    dialogs_.push_back(settings);
    // The settings are recorded even when no answer is queued; the result is then 0 and `path`
    // stays as it was, as it does for any answer of 0 or less.
    if (answers_.empty()) return 0;
    auto answer = answers_.front();
    answers_.pop_front();
    if (answer.result > 0) path = answer.path;
    return answer.result;
}

int FakeUi::chooseSaveFile(const FileSelectSettings& settings, std::string& path) {
    // Checked before handing over, because `chooseFile` would record the settings and return 0
    // instead of -1.
    if (answers_.empty()) return -1;
    return chooseFile(settings, path);
}

bool FakeUi::ask(std::string_view title, std::string_view question, std::string_view, std::string_view) {
    questions_.push_back(std::string(title) + "|" + std::string(question));
    if (questionAnswers_.empty()) return false;
    const bool yes = questionAnswers_.front();
    questionAnswers_.pop_front();
    return yes;
}

std::string FakeUi::shown(int id) {
    const auto& c = control(id);
    char buf[64];
    // The digits come from the control's precision: a value of 1.5 with 2 digits gives "1.50".
    std::snprintf(buf, sizeof buf, "%.*f", c.digits, static_cast<double>(c.value));
    return buf;
}

}  // namespace vx::test
