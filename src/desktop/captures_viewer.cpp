/*
 * Keeps the session's captures, lot, context, next part and notice, and shows them in a window
 * that is made on demand. The state lives here, not in the window, so a window opened late or made
 * again is filled from it. Session events change the state first and then the window, if there is
 * one. What the user enters in the window comes back through its callbacks, which open() connects.
 */
#include "desktop/captures_viewer.h"

#include <QDate>
#include <QMouseEvent>
#include <QShortcut>
#include <algorithm>

#include "desktop/captures_window.h"
#include "desktop/chart_windows.h"
#include "quality/capture_notice.h"

namespace vx {

CapturesViewer::CapturesViewer(DataFiles& files) : files_(files) {}

CapturesViewer::~CapturesViewer() = default;

void CapturesViewer::attach(QWidget& meterWindow, QWidget& captureDisplay) {
    meterWindow_ = &meterWindow;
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
        const ChartWindowMakers* make = chart_window_makers(meterWindow_);
        if (!make) return;
        // The window keeps references to captures_ and files_, so both must outlive it; window_ is
        // declared after captures_ and is therefore destroyed before it.
        window_.reset(make->captures(captures_, files_));
        // The owner's callback is looked up at each call, so it may be set after the window is
        // made.
        window_->onNextPart = [this](std::string part) {
            if (onNextPart) onNextPart(std::move(part));
        };
        window_->onCaptureWith = [this](std::string part) { return onCaptureWith && onCaptureWith(std::move(part)); };
        window_->onNewLot = [this](std::string name) { startLot(std::move(name)); };
        window_->onContext = [this](VerdictContext context) {
            const QDate today = QDate::currentDate();
            showNotice(setContext(std::move(context), LocalTime{today.year(), today.month(), today.day()}));
        };
        window_->showNextPart(nextPart_);
        window_->showLot(lot_);
        window_->showContext(context_);
        if (!place_.isEmpty()) window_->restoreGeometry(place_);
    }
    window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
    window_->show();
    window_->raise();
    window_->activateWindow();
    window_->refresh();
    window_->showNotice(notice_);
}

void CapturesViewer::close() { window_.reset(); }

bool CapturesViewer::isOpen() const { return window_ && window_->isVisible(); }

QByteArray CapturesViewer::place() const { return window_ ? window_->saveGeometry() : place_; }

void CapturesViewer::startLot(std::string name) {
    // A lot without captures yet is only renamed.
    const bool used = std::any_of(captures_.begin(), captures_.end(),
                                  [this](const LotCapture& c) { return c.lotNumber == lotNumber_; });
    // The number tells lots apart even under the same name. With captures in lot 1 the next lot is
    // 2; a second start before any capture leaves it at 2.
    if (used) ++lotNumber_;
    lot_ = std::move(name);
    if (window_) window_->showLot(lot_);
    tellRecordContext();
}

std::string CapturesViewer::setContext(VerdictContext context, const LocalTime& today) {
    context_ = std::move(context);
    if (window_) window_->showContext(context_);
    tellRecordContext();
    return calibration_notice(context_, today);
}

void CapturesViewer::tellRecordContext() {
    if (onRecordContext) onRecordContext(record_context(context_, lot_));
}

void CapturesViewer::showNotice(std::string notice) {
    notice_ = std::move(notice);
    if (window_) window_->showNotice(notice_);
}

void CapturesViewer::captureJudged(const ResultRecord& record) {
    // Stored before the notice is made, as newest_capture_notice() works on the list with this
    // capture in it.
    captures_.push_back(LotCapture{record, lot_, lotNumber_});
    std::string notice = newest_capture_notice(captures_);
    const std::string overdue = calibration_notice(context_, record.time);
    if (!overdue.empty()) notice += (notice.empty() ? "" : "\n") + overdue;
    showNotice(std::move(notice));
    // A hidden window is left as it is; open() refreshes it when it is shown again.
    if (window_ && window_->isVisible()) window_->refresh();
}

void CapturesViewer::nextPartChanged(std::string_view part) {
    nextPart_ = part;
    if (window_) window_->showNextPart(nextPart_);
}

// A run keeps the lot's name but takes a new number if the current lot has captures.
void CapturesViewer::runStarted(const RunSettings&) { startLot(lot_); }

}  // namespace vx
