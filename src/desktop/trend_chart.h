#pragma once
// The trend on Qt Charts: the readings as a line broken at gaps, the
// judgment limits, trigger captures and a band of colour per measuring mode,
// over clock time, with a legend. Qt Charts keeps the axes, the legend and
// the limits; the line, the marks and the bands are items of our own. The wheel zooms the time axis (with Ctrl
// the value axis), a drag pans it, a double click goes back to the whole span;
// hovering a point tells its time, value, mode and verdict.
#include <QChartView>
#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "trend/trend_history.h"
#include "trend/trend_line.h"

class QDateTimeAxis;
class QLineSeries;
class QScatterSeries;
class QValueAxis;

namespace vx {

class ModeBandItem;
class ReadingsItem;
struct CaptureMark;

// x in milliseconds since the Unix epoch, as the time axis counts.
struct ModeBand {
    qreal fromX = 0, toX = 0;
    uint8_t mode = MODE_DC_X1;  // as shown: both AC ranges are one
    QString name;

    bool operator==(const ModeBand&) const = default;
};

class TrendChart : public QChartView {
public:
    explicit TrendChart(QWidget* parent = nullptr);

    // Steady times are put on the clock by the latest reading's pair of
    // times, so a clock set meanwhile does not tear the line apart.
    void draw(const TrendHistory& history, const TrendSlice& slice, std::optional<std::pair<double, double>> limits);
    // The plot area's width in pixels: the line needs no more columns.
    int columns() const;
    const QList<ModeBand>& modeBands() const { return modeBands_; }
    // The line as drawn, in the chart's values: one list of points per piece between gaps.
    const QList<QList<QPointF>>& linePieces() const;
    // The capture marks of a verdict as drawn; a capture without a value sits on the top edge.
    QList<QPointF> captureMarks(Verdict verdict) const;

    // The stretch of steady time the user zoomed or panned to; none follows the chosen span.
    const std::optional<SteadyRange>& zoomedTime() const { return zoomedTime_; }
    // Back to the chosen span and to values that take in everything.
    void resetView();
    // The values between the 0.5 % and 99.5 % quantiles, over range aside.
    void setFitValues(bool fit);
    // Told when zoom or pan changed what is to be shown.
    void onViewChanged(std::function<void()> changed) { viewChanged_ = std::move(changed); }
    // Told the readout of the point under the mouse; empty when there is none.
    void onHovered(std::function<void(const QString&)> hovered) { hovered_ = std::move(hovered); }

protected:
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct Capture {
        qreal x;
        std::optional<double> value;  // none for a gap, drawn on the top edge
        Verdict verdict;
    };
    static std::vector<Capture> capturesIn(const TrendHistory& history, const TrendSlice& slice,
                                           qint64 wallMinusSteady);
    static QList<QList<QPointF>> piecesOf(const TrendLine& line, qint64 wallMinusSteady);

    template <class Series>
    Series* addSeries(const QString& objectName, const QString& legendName, const QPen& pen);
    QList<CaptureMark> marksOf(const std::vector<Capture>& captures) const;
    void drawModeBands(const TrendHistory& history, const TrendSlice& slice, qint64 wallMinusSteady);
    void setValueRange(double lowest, double highest);
    void drawLimit(QLineSeries* line, std::optional<double> value, qreal fromX, qreal toX);
    // The position as a fraction of the plot area's width and height, 0 at the left and bottom.
    std::optional<QPointF> inPlot(QPointF position) const;
    void hover(QPointF position);
    void changeView();

    QDateTimeAxis* timeAxis_;
    QValueAxis* valueAxis_;
    QLineSeries* minimumLine_;
    QLineSeries* maximumLine_;
    QScatterSeries* hoveredPoint_;
    std::vector<QScatterSeries*> modeKeys_;  // empty series: the legend's keys to the bands
    ModeBandItem* modeBandItem_;
    ReadingsItem* readings_;
    QList<ModeBand> modeBands_;

    const TrendHistory* history_ = nullptr;  // of the last draw, for the hover
    TrendSlice drawn_;
    qint64 wallMinusSteady_ = 0;
    std::optional<SteadyRange> zoomedTime_;
    std::optional<std::pair<double, double>> zoomedValues_;
    bool fitValues_ = false;
    std::optional<QPoint> dragFrom_;
    SteadyRange dragStart_;
    std::function<void()> viewChanged_;
    std::function<void(const QString&)> hovered_;
};

}  // namespace vx
