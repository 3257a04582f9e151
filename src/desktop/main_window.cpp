#include "desktop/main_window.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

#include "window/ui.h"

namespace vx {

int panel_key_code(int qtKey) {
    if (qtKey == Qt::Key_F9) return kTriggerKeyCode;
    // A character key whose code happens to be the trigger code is not F9.
    return qtKey == kTriggerKeyCode ? 0 : qtKey;
}

MainWindow::MainWindow() = default;

void MainWindow::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (painted_) return;
    painted_ = true;
    // Queued: the children are painted after their parent, and the whole is
    // put on the screen after that.
    QTimer::singleShot(0, this, [this] {
        if (onFirstPaint) onFirstPaint();
    });
}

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

bool MainWindow::focusNextPrevChild(bool next) {
    const auto count = static_cast<int>(focusOrder_.size());
    if (count == 0) return QWidget::focusNextPrevChild(next);
    const QWidget* focus = focusWidget();
    int at = next ? -1 : count;
    for (int i = 0; i < count; ++i)
        if (focus && (focusOrder_[i] == focus || focusOrder_[i]->isAncestorOf(focus))) at = i;
    for (int step = 1; step <= count; ++step) {
        const int index = ((at + (next ? step : -step)) % count + count) % count;
        QWidget* target = focusOrder_[index]->focusProxy() ? focusOrder_[index]->focusProxy() : focusOrder_[index];
        if (target->isEnabled() && target->isVisible() && (target->focusPolicy() & Qt::TabFocus)) {
            target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return false;
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    event->accept();
    if (onKey) onKey(panel_key_code(event->key()));
}

}  // namespace vx
