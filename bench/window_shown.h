#pragma once
// Calls back once, when the first top-level window has been exposed and
// painted: the moment its user sees it.
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <functional>

namespace vx::bench {

class WindowShown : public QObject {
public:
    explicit WindowShown(std::function<void(QWidget&)> then) : then_(std::move(then)) {
        QCoreApplication::instance()->installEventFilter(this);
    }

    bool eventFilter(QObject* object, QEvent* event) override {
        auto* window = qobject_cast<QWindow*>(object);
        if (fired_ || !window || event->type() != QEvent::Expose) return false;
        fired_ = true;
        // Queued, so the window has handled the expose, and painted, first.
        QTimer::singleShot(0, this, [this, window] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (widget->windowHandle() == window) return then_(*widget);
        });
        return false;
    }

private:
    std::function<void(QWidget&)> then_;
    bool fired_ = false;
};

}  // namespace vx::bench
