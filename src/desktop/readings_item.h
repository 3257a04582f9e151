#pragma once
// The readings' line and the capture marks of the trend, drawn as one item on
// the chart's scene. Qt Charts would store every point in a series, outline
// the whole series for hit testing and lay it out again whenever its points
// change; this item keeps the line, already reduced to the plot's pixel
// columns, and maps it to pixels only when it paints.
#include <QGraphicsItem>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <optional>

#include "judge/verdict.h"

class QDateTimeAxis;
class QValueAxis;

namespace vx {

inline constexpr int kReadingLineColour = 0x202020;
inline constexpr qreal kCaptureMarkSize = 9;

// In the chart's values: x in milliseconds since the Unix epoch, y in mT.
struct CaptureMark {
    QPointF at;
    Verdict verdict = Verdict::None;

    bool operator==(const CaptureMark&) const = default;
};

class ReadingsItem : public QGraphicsItem {
public:
    ReadingsItem(QGraphicsItem* chart, const QDateTimeAxis& time, const QValueAxis& values);

    // Pieces of line broken at gaps; a piece of one point shows as a dot.
    // Repaints only when something changed, and only from the first change
    // rightwards: a new reading redraws the end of the line, not the plot.
    void show(QList<QList<QPointF>> pieces, QList<CaptureMark> marks);
    const QList<QList<QPointF>>& pieces() const { return pieces_; }
    const QList<CaptureMark>& marks() const { return marks_; }

    void setArea(const QRectF& area);
    QRectF boundingRect() const override { return area_; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    // What maps values to pixels: the axes' ranges over the plot area.
    struct Frame {
        double fromX = 0, toX = 0, lowest = 0, highest = 0;
        QRectF area;
    };
    Frame frame() const;
    QPointF toPixels(const Frame& frame, QPointF value) const;
    const QDateTimeAxis& time_;
    const QValueAxis& values_;
    QList<QList<QPointF>> pieces_;
    QList<CaptureMark> marks_;
    QRectF area_;
};

}  // namespace vx
