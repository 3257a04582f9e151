#pragma once
// The window without a display: keeps what the session sets on each control
// (values, texts, dimming, the numeric fields' ranges) and delivers the user's
// gestures as the window does. Images, colours and looks are not kept.
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "window/ui.h"

namespace vx {

struct HeadlessControl {
    std::string text;
    float value = 0.0f;  // numeric fields, single precision as the window holds them
    int boxValue = 0;    // boxes: 1 checked
    bool dimmed = false;
    int mode = CONTROL_OPERABLE;
    bool numeric = false;
    double minimum = 0.0, maximum = 0.0;
    int digits = 0;
};

class HeadlessUi : public Ui {
public:
    // Popups are told as one line, "TITLE: TEXT", to `tellPopup`.
    explicit HeadlessUi(std::function<void(std::string_view line)> tellPopup = {});

    void setEventHandler(UiEvents* handler) override { handler_ = handler; }
    int loadWindow() override;
    int showWindow() override { return 0; }
    // The program's own loop delivers the ticks and gestures; there is nothing to run.
    void runEventLoop() override {}
    void quitEventLoop(int code) override;
    void discardWindow() override;

    void setValue(int control, std::string_view text) override;
    void setValue(int control, double value) override;
    void setValue(int control, int value) override;
    void getValue(int control, float& value) override;
    void getValue(int control, int& value) override;

    void setAttribute(int control, Attribute attr, int value) override;
    void setAttribute(int control, Attribute attr, double value) override;
    void setAttribute(int, Attribute, std::string_view) override {}
    void getAttribute(int control, Attribute attr, int& value) override;

    void setWindowTitle(std::string_view) override {}
    void setFocus(int) override {}
    void showImage(int, std::string_view) override {}
    void showMessage(std::string_view title, std::string_view message) override;
    // Told as a popup is: nothing waits for either.
    void showNotice(std::string_view title, std::string_view message) override { showMessage(title, message); }
    // There is no file dialog without a display.
    int chooseFile(const FileSelectSettings&, std::string&) override { return -1; }
    int chooseSaveFile(const FileSelectSettings&, std::string&) override { return -1; }
    bool ask(std::string_view, std::string_view, std::string_view, std::string_view) override { return false; }

    HeadlessControl& control(int id) { return controls_[id]; }
    const std::string& text(int id) { return controls_[id].text; }
    bool dimmed(int id) { return controls_[id].dimmed; }
    float value(int id) { return controls_[id].value; }
    bool timerEnabled() const { return timerEnabled_; }
    bool quitRequested() const { return quitRequested_; }

    // The user's gestures. A dimmed control or an indicator delivers nothing:
    // the result is false then.
    bool commit(int control);
    bool enterValue(int control, double value);  // stores (within range) and commits
    bool toggleBox(int control);                 // check boxes: flips; option boxes: checks
    void rightClick();
    void keyPress(int keyCode);
    void close();
    // The timer's tick, delivered while the timer is on.
    void tick();

private:
    std::function<void(std::string_view)> tellPopup_;
    UiEvents* handler_ = nullptr;
    std::map<int, HeadlessControl> controls_;
    bool timerEnabled_ = false;
    bool quitRequested_ = false;
};

}  // namespace vx
