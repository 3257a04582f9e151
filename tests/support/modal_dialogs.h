#pragma once
// Acting on modal dialogs from a Qt test while the code under test waits in exec().
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <functional>

namespace vx::test {

// Acts on the next modal dialog once it is up; a dialog the act leaves open
// (a failed check) is closed, so the test fails instead of hanging.
inline void when_modal(std::function<void(QWidget*)> act) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog || !dialog->isVisible()) return;
        poll->stop();
        poll->deleteLater();
        act(dialog);
        if (auto* left = qobject_cast<QDialog*>(dialog); left && left->isVisible()) left->done(QDialog::Rejected);
    });
    poll->start(10);
}

}  // namespace vx::test
