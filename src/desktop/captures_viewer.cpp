#include "desktop/captures_viewer.h"

#include <QMouseEvent>
#include <QShortcut>

#include "desktop/captures_window.h"

namespace vx {

CapturesViewer::CapturesViewer(DataFiles& files) : files_(files) {}

CapturesViewer::~CapturesViewer() = default;

void CapturesViewer::attach(QWidget& meterWindow, QWidget& captureDisplay) {
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_K), &meterWindow);
    connect(shortcut, &QShortcut::activated, this, [this] { open(); });
    const QString tip = captureDisplay.toolTip();
    captureDisplay.setToolTip(tip.isEmpty() ? QString(kCapturesHint) : tip + '\n' + kCapturesHint);
    captureDisplay.installEventFilter(this);
}

// Watches the captured reading only.
bool CapturesViewer::eventFilter(QObject*, QEvent* event) {
    if (event->type() != QEvent::MouseButtonDblClick || static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
        return false;
    open();
    return true;
}

void CapturesViewer::open() {
    if (!window_) {
        window_ = std::make_unique<CapturesWindow>(captures_, files_);
        window_->onNextPart = [this](std::string part) {
            if (onNextPart) onNextPart(std::move(part));
        };
        window_->showNextPart(nextPart_);
        if (!place_.isEmpty()) window_->restoreGeometry(place_);
    }
    window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
    window_->show();
    window_->raise();
    window_->activateWindow();
    window_->refresh();
}

void CapturesViewer::close() { window_.reset(); }

QByteArray CapturesViewer::place() const { return window_ ? window_->saveGeometry() : place_; }

void CapturesViewer::captureJudged(const ResultRecord& record) {
    captures_.push_back(record);
    if (window_ && window_->isVisible()) window_->refresh();
}

void CapturesViewer::nextPartChanged(std::string_view part) {
    nextPart_ = part;
    if (window_) window_->showNextPart(nextPart_);
}

}  // namespace vx
