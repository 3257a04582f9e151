#pragma once
// The headless window with what tests look at besides: the colours, images and
// focus it was given, the popups it showed, the file dialog answered from a
// script, and failures of loading or showing on demand.
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/support/headless_ui.h"
#include "window/window_table.h"
#include "tests/support/op_log.h"

namespace vx::test {

// What a control looks like; the headless window keeps none of it.
struct ControlLook {
    int textColor = -1;
    bool rightAligned = false;
    std::string image;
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

class FakeUi : public HeadlessUi {
public:
    explicit FakeUi(OpLog* log = nullptr);

    using HeadlessUi::setAttribute;
    int loadWindow() override;
    int showWindow() override;
    void runEventLoop() override;
    void quitEventLoop(int code) override;
    void discardWindow() override;
    void setAttribute(int control, Attribute attr, int value) override;
    void setAttribute(int control, Attribute attr, std::string_view value) override;
    void getAttribute(int control, Attribute attr, int& value) override;
    void setWindowTitle(std::string_view title) override { title_ = title; }
    void setFocus(int control) override { focus_ = control; }
    void showImage(int control, std::string_view path) override { looks_[control].image = path; }
    void showMessage(std::string_view title, std::string_view message) override;
    void showNotice(std::string_view title, std::string_view message) override;
    int chooseFile(const FileSelectSettings& settings, std::string& path) override;
    // Save dialogs take the same answers; with none left there is no dialog (-1).
    int chooseSaveFile(const FileSelectSettings& settings, std::string& path) override;
    // Questions as "title|question", answered in turn; with none left, `no`.
    bool ask(std::string_view title, std::string_view question, std::string_view yes, std::string_view no) override;
    void answerQuestion(bool yes) { questionAnswers_.push_back(yes); }
    const std::vector<std::string>& questions() const { return questions_; }

    // Inspection
    HeadlessControl& ctrl(int id) { return control(id); }
    int color(int id) { return looks_[id].textColor; }
    const std::string& image(int id) { return looks_[id].image; }
    bool rightAligned(int id) { return looks_[id].rightAligned; }
    // What a numeric field shows with its digits after the point.
    std::string shown(int id);
    int focus() const { return focus_; }
    const std::string& windowTitle() const { return title_; }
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

private:
    OpLog* log_;
    std::map<int, ControlLook> looks_;
    int focus_ = 0;
    std::string title_ = kWindowTitle;
    bool loaded_ = false, displayed_ = false;
    bool failLoad_ = false, failDisplay_ = false;
    std::vector<Popup> popups_;
    std::vector<FileSelectSettings> dialogs_;
    std::deque<FileDialogAnswer> answers_;
    std::deque<bool> questionAnswers_;
    std::vector<std::string> questions_;
    std::function<void()> runBody_;
};

}  // namespace vx::test
