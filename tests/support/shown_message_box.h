#pragma once
// The message box the user sees: a modal one first, else a notice.
#include <QApplication>
#include <QMessageBox>

namespace vx::test {

inline QMessageBox* shown_message_box() {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); box && box->isVisible()) return box;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return box;
    return nullptr;
}

}  // namespace vx::test
