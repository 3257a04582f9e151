#pragma once
// The top-level window: hands close, right click and keys to the panel
// callback instead of acting on them itself, and moves the focus on Tab in
// an order of its own.
#include <QWidget>
#include <functional>
#include <vector>

namespace vx {

// The panel's code for a key: F9 is the trigger key, 0x0900.
int panel_key_code(int qtKey);

class MainWindow : public QWidget {
public:
    MainWindow();

    // The widgets Tab visits, in order; those that take no focus now are
    // passed by. Qt's own order is that in which the widgets were made.
    void setFocusOrder(std::vector<QWidget*> order) { focusOrder_ = std::move(order); }

    // Once, when the first paint of the window is done: what the user need
    // not see at once starts then.
    std::function<void()> onFirstPaint;
    std::function<void()> onClose;
    std::function<void()> onRightClick;
    std::function<void(int keyCode)> onKey;

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    std::vector<QWidget*> focusOrder_;
    bool painted_ = false;
};

}  // namespace vx
