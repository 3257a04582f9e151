#include "desktop/readings_item.h"

#include <QDateTime>
#include <QDateTimeAxis>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QValueAxis>
#include <algorithm>

#include "window/colours.h"

namespace vx {
namespace {

// A lone reading between gaps: a dot as Qt Charts draws the points of a line.
constexpr qreal kDotRadius = 1;
constexpr qreal kMarkCorner = (kCaptureMarkSize + 1) / 2;

// Beyond a point's own pixel: a mark's half and its pen.
constexpr qreal kChangeReach = kCaptureMarkSize;

QColor colour(int rgb) { return QColor::fromRgb(static_cast<QRgb>(rgb)); }

void take_leftmost(std::optional<qreal>& leftmost, qreal x) { leftmost = leftmost ? std::min(*leftmost, x) : x; }

// The leftmost x of a point or a segment that differs between the two lines;
// none when they are the same.
std::optional<qreal> first_change(const QList<QList<QPointF>>& before, const QList<QList<QPointF>>& after) {
    std::optional<qreal> leftmost;
    for (qsizetype p = 0; p < std::max(before.size(), after.size()); ++p) {
        const QList<QPointF>* pieces[] = {p < before.size() ? &before[p] : nullptr, p < after.size() ? &after[p] : nullptr};
        const qsizetype longest = std::max(pieces[0] ? pieces[0]->size() : 0, pieces[1] ? pieces[1]->size() : 0);
        for (qsizetype i = 0; i < longest; ++i) {
            const bool same = pieces[0] && pieces[1] && i < pieces[0]->size() && i < pieces[1]->size() &&
                              (*pieces[0])[i] == (*pieces[1])[i];
            if (same) continue;
            // The segment into a changed point changes with it.
            for (const QList<QPointF>* piece : pieces)
                for (qsizetype at : {i - 1, i})
                    if (piece && at >= 0 && at < piece->size()) take_leftmost(leftmost, (*piece)[at].x());
            return leftmost;
        }
    }
    return leftmost;
}

std::optional<qreal> first_change(const QList<CaptureMark>& before, const QList<CaptureMark>& after) {
    std::optional<qreal> leftmost;
    for (qsizetype i = 0; i < std::max(before.size(), after.size()); ++i) {
        if (i < before.size() && i < after.size() && before[i] == after[i]) continue;
        for (const QList<CaptureMark>* marks : {&before, &after})
            if (i < marks->size()) take_leftmost(leftmost, (*marks)[i].at.x());
        return leftmost;
    }
    return leftmost;
}

}  // namespace

ReadingsItem::ReadingsItem(QGraphicsItem* chart, const QDateTimeAxis& time, const QValueAxis& values)
    : QGraphicsItem(chart), time_(time), values_(values) {
    // For the exposed rectangle: a repaint of the line's end skips the segments before it.
    setFlag(ItemUsesExtendedStyleOption);
}

void ReadingsItem::setArea(const QRectF& area) {
    // The chart tells its plot area at every layout, mostly the same one.
    if (area == area_) return;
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
    std::optional<qreal> from = first_change(pieces_, pieces);
    if (const auto mark = first_change(marks_, marks)) take_leftmost(from, *mark);
    if (!from) return;
    pieces_ = std::move(pieces);
    marks_ = std::move(marks);
    // Marks are sorted by time as the line is, and both only grow at the
    // right while the axes stand still: the rest of the plot is as painted.
    const qreal left = toPixels(frame(), QPointF(*from, values_.min())).x() - kChangeReach;
    update(QRectF(QPointF(left, area_.top()), area_.bottomRight()).intersected(area_));
}

void ReadingsItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*) {
    const Frame f = frame();
    // A segment wholly left of this is not drawn: the pen's pixel and a dot's reach.
    const qreal exposedLeft = option->exposedRect.left() - 2;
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
            if (std::max(from.x(), to.x()) >= exposedLeft) painter->drawLine(from, to);
            from = to;
        }
    }
}

}  // namespace vx
