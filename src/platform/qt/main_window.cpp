#include "platform/qt/main_window.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include "platform/ui.h"

namespace vx {

int panel_key_code(int qtKey) {
    if (qtKey == Qt::Key_F9) return kTriggerKeyCode;
    // A character key whose code happens to be the trigger code is not F9.
    return qtKey == kTriggerKeyCode ? 0 : qtKey;
}

MainWindow::MainWindow() = default;

void MainWindow::closeEvent(QCloseEvent* event) {
    // The window goes when the program ends, after the close sequence.
    event->ignore();
    if (onClose) onClose();
}

void MainWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::RightButton) return QWidget::mousePressEvent(event);
    event->accept();
    if (onRightClick) onRightClick();
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    event->accept();
    if (onKey) onKey(panel_key_code(event->key()));
}

}  // namespace vx
