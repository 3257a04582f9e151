#pragma once
// The window without a display: keeps every control's look and value, records
// popups, answers the file dialog from a script and delivers events.
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/ui.h"
#include "tests/support/op_log.h"

namespace vx::test {

struct FakeControl {
    std::string text;
    float value = 0.0f;   // numeric fields, single precision
    int intValue = 0;     // boxes
    int textColor = -1;
    bool dimmed = false;
    int mode = CONTROL_OPERABLE;
    bool rightAligned = false;
    std::string image;
    double minimum = 0.0, maximum = 0.0;
    int digits = 0;
    bool numeric = false;
};

struct Popup {
    std::string title, message;
    bool timerEnabled;  // the timer's state while the popup was shown
    bool modal = true;  // false: a notice, which holds nothing up
};

struct FileDialogAnswer {
    int result;
    std::string path;
};

class FakeUi : public Ui {
public:
    explicit FakeUi(OpLog* log = nullptr);

    // Ui
    void setEventHandler(UiEvents* handler) override { handler_ = handler; }
    int loadWindow() override;
    int showWindow() override;
    void runEventLoop() override;
    void quitEventLoop(int code) override;
    void discardWindow() override;
    void setValue(int control, std::string_view text) override;
    void setValue(int control, double value) override;
    void setValue(int control, int value) override;
    void getValue(int control, float& value) override;
    void getValue(int control, int& value) override;
    void setAttribute(int control, Attribute attr, int value) override;
    void setAttribute(int control, Attribute attr, double value) override;
    void setAttribute(int control, Attribute attr, std::string_view value) override;
    void getAttribute(int control, Attribute attr, int& value) override;
    void setFocus(int control) override;
    void showImage(int control, std::string_view path) override;
    void showMessage(std::string_view title, std::string_view message) override;
    void showNotice(std::string_view title, std::string_view message) override;
    int chooseFile(const FileSelectSettings& settings, std::string& path) override;

    // Inspection
    FakeControl& ctrl(int id) { return controls_[id]; }
    const std::string& text(int id) { return controls_[id].text; }
    int color(int id) { return controls_[id].textColor; }
    bool dimmed(int id) { return controls_[id].dimmed; }
    float value(int id) { return controls_[id].value; }
    // What a numeric field shows with its digits after the point.
    std::string shown(int id);
    int focus() const { return focus_; }
    bool timerEnabled() const { return timerEnabled_; }
    bool quitRequested() const { return quit_; }
    bool loaded() const { return loaded_; }
    bool displayed() const { return displayed_; }
    const std::vector<Popup>& popups() const { return popups_; }
    const std::vector<FileSelectSettings>& fileDialogs() const { return dialogs_; }

    // Scripting
    void failLoad(bool fail) { failLoad_ = fail; }
    void failDisplay(bool fail) { failDisplay_ = fail; }
    void answerFileDialog(int result, std::string path) { answers_.push_back({result, std::move(path)}); }
    // Runs instead of the event loop: lets a test drive a whole run.
    void onRun(std::function<void()> body) { runBody_ = std::move(body); }

    // Events, as the user or the toolkit makes them. A dimmed control or an
    // indicator-mode box delivers nothing; the result is false then.
    bool commit(int control);
    bool enterValue(int control, double value);  // stores (within range) and commits
    bool toggleBox(int control);                 // check boxes: flips; option boxes: checks
    void rightClick();
    void keyPress(int keyCode);
    void close();
    void tick();

private:
    OpLog* log_;
    UiEvents* handler_ = nullptr;
    std::map<int, FakeControl> controls_;
    int focus_ = 0;
    bool timerEnabled_ = false;
    bool quit_ = false;
    bool loaded_ = false, displayed_ = false;
    bool failLoad_ = false, failDisplay_ = false;
    std::vector<Popup> popups_;
    std::vector<FileSelectSettings> dialogs_;
    std::deque<FileDialogAnswer> answers_;
    std::function<void()> runBody_;
};

}  // namespace vx::test
