#include "desktop/panel_frame.h"

#include <QPaintEvent>
#include <QPainter>
#include <cmath>

namespace vx {

PanelFrame::PanelFrame(QWidget* parent, const QColor& fill) : QFrame(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, fill);
    setPalette(palette);
}

void PanelFrame::paintEvent(QPaintEvent* event) {
    // On a fractional scale a copy would not fall on the same device pixels as the lines.
    const qreal scale = devicePixelRatioF();
    if (scale != std::floor(scale)) return QFrame::paintEvent(event);
    if (frame_.isNull() || frame_.size() != size() * scale) {
        frame_ = QImage(size() * scale, QImage::Format_ARGB32_Premultiplied);
        frame_.setDevicePixelRatio(scale);
        frame_.fill(Qt::transparent);
        QPainter lines(&frame_);
        drawFrame(&lines);
    }
    // Qt has filled the background: only the frame's part of the region is left.
    const QRegion onFrame = event->region() - contentsRect();
    if (onFrame.isEmpty()) return;
    QPainter painter(this);
    for (const QRect& part : onFrame) painter.drawImage(part, frame_, QRectF(part.topLeft() * scale, part.size() * scale));
}

void PanelFrame::changeEvent(QEvent* event) {
    // Palette, style, enabled state and the window's activation choose the frame's colours.
    frame_ = QImage();
    QFrame::changeEvent(event);
}

}  // namespace vx
