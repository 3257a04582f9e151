#include "desktop/trend_viewer.h"

#include <QFile>
#include <QMouseEvent>
#include <QShortcut>

#include "desktop/chart_windows.h"
#include "desktop/trend_window.h"

namespace vx {
namespace {

// Readings come ten times a second; drawing them once a second keeps an open
// trend cheap; the line moves by about a dozen pixels in the minute span.
constexpr int kTicksPerDrawing = 10;

}  // namespace

TrendViewer::TrendViewer(const TrendFeed& feed, DataFiles& files, const LocalTimeZone& zone, Launcher& launcher)
    : feed_(feed), files_(files), zone_(zone), launcher_(launcher) {}

TrendViewer::~TrendViewer() = default;

void TrendViewer::attach(QWidget& meterWindow, QWidget& readingDisplay) {
    meterWindow_ = &meterWindow;
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_T), &meterWindow);
    connect(shortcut, &QShortcut::activated, this, [this] { open(); });
    // A tooltip the reading has of its own goes on, the hint under it.
    const QString tip = readingDisplay.toolTip();
    readingDisplay.setToolTip(tip.isEmpty() ? QString(kTrendHint) : tip + '\n' + kTrendHint);
    readingDisplay.installEventFilter(this);
}

// Watches the reading display only.
bool TrendViewer::eventFilter(QObject*, QEvent* event) {
    if (event->type() != QEvent::MouseButtonDblClick || static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
        return false;
    open();
    return true;
}

void TrendViewer::open() {
    if (!window_) {
        const ChartWindowMakers* make = chart_window_makers(meterWindow_);
        if (!make) return;
        window_.reset(make->trend(feed_.history(), files_, zone_, launcher_));
        if (!place_.isEmpty()) window_->restoreGeometry(place_);
    }
    window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
    window_->show();
    window_->raise();
    window_->activateWindow();
    draw();
}

void TrendViewer::close() { window_.reset(); }

QByteArray TrendViewer::place() const { return window_ ? window_->saveGeometry() : place_; }

void TrendViewer::viewDataFile(const std::string& path) {
    if (const ChartWindowMakers* make = chart_window_makers(meterWindow_))
        make->dataFile(QFile::decodeName(path.c_str()), files_, zone_, launcher_, meterWindow_);
}

void TrendViewer::showLatest() {
    // A closed or minimised trend costs nothing but the points it keeps.
    if (!window_ || !window_->isVisible() || window_->isMinimized()) return;
    if (++ticksSinceDrawn_ >= kTicksPerDrawing) return draw();
    showSettings();
}

// Limits and the recording redraw at once when they change: the user changed them.
void TrendViewer::showSettings() {
    window_->setLimits(feed_.limits());
    window_->setRecording(feed_.recording());
}

void TrendViewer::draw() {
    showSettings();
    window_->refresh();
    ticksSinceDrawn_ = 0;
}

}  // namespace vx
