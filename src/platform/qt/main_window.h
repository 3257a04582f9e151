#pragma once
// The top-level window: hands close, right click and keys to the panel
// callback instead of acting on them itself.
#include <QWidget>
#include <functional>

namespace vx {

// The panel's code for a key: F9 is the trigger key, 0x0900.
int panel_key_code(int qtKey);

class MainWindow : public QWidget {
public:
    MainWindow();

    std::function<void()> onClose;
    std::function<void()> onRightClick;
    std::function<void(int keyCode)> onKey;

protected:
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace vx
