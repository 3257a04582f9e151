#include "desktop/readings_item.h"

#include <QDateTime>
#include <QDateTimeAxis>
#include <QPainter>
#include <QValueAxis>

#include "window/colours.h"

namespace vx {
namespace {

// A lone reading between gaps: a dot as Qt Charts draws the points of a line.
constexpr qreal kDotRadius = 1;
constexpr qreal kMarkCorner = (kCaptureMarkSize + 1) / 2;

QColor colour(int rgb) { return QColor::fromRgb(static_cast<QRgb>(rgb)); }

}  // namespace

ReadingsItem::ReadingsItem(QGraphicsItem* chart, const QDateTimeAxis& time, const QValueAxis& values)
    : QGraphicsItem(chart), time_(time), values_(values) {}

void ReadingsItem::setArea(const QRectF& area) {
    prepareGeometryChange();
    area_ = area;
}

ReadingsItem::Frame ReadingsItem::frame() const {
    return {static_cast<double>(time_.min().toMSecsSinceEpoch()), static_cast<double>(time_.max().toMSecsSinceEpoch()),
            values_.min(), values_.max(), area_};
}

QPointF ReadingsItem::toPixels(const Frame& f, QPointF value) const {
    if (f.toX <= f.fromX || f.highest <= f.lowest) return f.area.topLeft();
    // As Qt Charts maps a series' points, so that the pixels stay the same.
    const double perX = f.area.width() / (f.toX - f.fromX), perY = f.area.height() / (f.highest - f.lowest);
    return f.area.topLeft() + QPointF((value.x() - f.fromX) * perX, (value.y() - f.lowest) * -perY + f.area.height());
}

void ReadingsItem::show(QList<QList<QPointF>> pieces, QList<CaptureMark> marks) {
    if (pieces == pieces_ && marks == marks_) return;
    pieces_ = std::move(pieces);
    marks_ = std::move(marks);
    update();
}

void ReadingsItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    const Frame f = frame();
    painter->setClipRect(area_);
    for (const CaptureMark& mark : marks_) {
        const QColor edge = mark.verdict == Verdict::Ok   ? colour(kBlue)
                            : mark.verdict == Verdict::Ng ? colour(kRed)
                                                          : QColor(Qt::black);
        painter->setPen(QPen(edge, 1));
        painter->setBrush(mark.verdict == Verdict::None ? QBrush(Qt::NoBrush) : QBrush(edge));
        // Placed as Qt Charts places a marker: by its outline's bounds, the pen's width included.
        const QPointF at = toPixels(f, mark.at) - QPointF(kMarkCorner, kMarkCorner);
        painter->drawEllipse(QRectF(at.x(), at.y(), kCaptureMarkSize, kCaptureMarkSize));
    }
    for (const QList<QPointF>& piece : pieces_) {
        if (piece.size() == 1) {
            painter->setPen(QPen(colour(kReadingLineColour), 1));
            painter->setBrush(colour(kReadingLineColour));
            painter->drawEllipse(toPixels(f, piece.first()), kDotRadius, kDotRadius);
            continue;
        }
        painter->setPen(QPen(colour(kReadingLineColour), 1));
        // Segment by segment, as Qt Charts draws a solid line.
        QPointF from = toPixels(f, piece.first());
        for (qsizetype i = 1; i < piece.size(); ++i) {
            const QPointF to = toPixels(f, piece[i]);
            painter->drawLine(from, to);
            from = to;
        }
    }
}

}  // namespace vx
