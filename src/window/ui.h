#pragma once
// What the monitor needs of the user-interface toolkit, and nothing more.
#include <cstdint>
#include <string>
#include <string_view>

namespace vx {

enum Event : int {
    EVENT_COMMIT = 1,
    EVENT_TIMER_TICK,
    EVENT_RIGHT_CLICK,
    EVENT_KEYPRESS,
    EVENT_CLOSE,
};

enum Attribute : int {
    ATTR_DIMMED,        // int 0/1; a dimmed control delivers no events
    ATTR_CONTROL_MODE,     // int: CONTROL_OPERABLE or CONTROL_INDICATOR
    ATTR_TEXT_COLOR,    // int 0xRRGGBB
    ATTR_TEXT_JUSTIFY,  // int: JUSTIFY_RIGHT
    ATTR_MIN_VALUE,     // double
    ATTR_MAX_VALUE,     // double
    ATTR_PRECISION,     // int: digits after the point
    ATTR_IMAGE_FILE,    // text: image path of a button
    ATTR_ENABLED,       // int 0/1: the timer
};

inline constexpr int CONTROL_INDICATOR = 0;
inline constexpr int CONTROL_OPERABLE = 1;
inline constexpr int JUSTIFY_RIGHT = 2;

// Code of the trigger key in the panel's key events.
inline constexpr int kTriggerKeyCode = 0x0900;

struct FileSelectSettings {
    // An existing file to open, with a Load button; cancelling is allowed,
    // making folders is not.
    std::string directory;  // where it starts; the user may go elsewhere
    std::string pattern;    // the only files it takes, such as *.csv
    std::string title;
    std::string fileName;   // a save dialog's suggestion
};

// Receives the events of the window; the core dispatches them to its callbacks.
class UiEvents {
public:
    virtual ~UiEvents() = default;
    virtual int controlEvent(int control, int event, int eventData1, int eventData2) = 0;
    virtual int windowEvent(int event, int eventData1, int eventData2) = 0;
};

class Ui {
public:
    virtual ~Ui() = default;

    virtual void setEventHandler(UiEvents* handler) = 0;
    virtual int loadWindow() = 0;       // handle >= 0, negative on failure
    virtual int showWindow() = 0;    // negative on failure
    virtual void runEventLoop() = 0;
    virtual void quitEventLoop(int code) = 0;
    virtual void discardWindow() = 0;

    virtual void setValue(int control, std::string_view text) = 0;
    virtual void setValue(int control, double value) = 0;  // numeric fields
    virtual void setValue(int control, int value) = 0;     // boxes
    virtual void getValue(int control, float& value) = 0;
    virtual void getValue(int control, int& value) = 0;

    virtual void setAttribute(int control, Attribute attr, int value) = 0;
    virtual void setAttribute(int control, Attribute attr, double value) = 0;
    virtual void setAttribute(int control, Attribute attr, std::string_view value) = 0;
    virtual void getAttribute(int control, Attribute attr, int& value) = 0;  // int attributes

    virtual void setWindowTitle(std::string_view title) = 0;
    virtual void setFocus(int control) = 0;
    virtual void showImage(int control, std::string_view path) = 0;
    virtual void showMessage(std::string_view title, std::string_view message) = 0;
    // A message that holds nothing up: the program goes on while it shows. A
    // second one while the first still shows is added to it.
    virtual void showNotice(std::string_view title, std::string_view message) = 0;
    // > 0 and the chosen file's full path in `path`; 0 on cancel; < 0 on failure
    virtual int chooseFile(const FileSelectSettings& settings, std::string& path) = 0;
    // Where to save a file: > 0 and the full path, the user asked before a
    // file is replaced; 0 on cancel; < 0 when no dialog can be shown.
    virtual int chooseSaveFile(const FileSelectSettings& settings, std::string& path) = 0;
    // A question with two answers: true for `yes`. Closing it answers `no`.
    virtual bool ask(std::string_view title, std::string_view question, std::string_view yes,
                     std::string_view no) = 0;
};

}  // namespace vx
