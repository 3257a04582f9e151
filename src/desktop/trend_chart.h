#pragma once
// The trend on Qt Charts: the readings as a line broken at gaps, the
// judgment limits, trigger captures and mode changes, over clock time.
#include <QChartView>
#include <QList>
#include <QString>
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

class ModeMarkItem;

// x in milliseconds since the Unix epoch, as the time axis counts.
struct ModeMark {
    qreal x = 0;
    QString name;
};

class TrendChart : public QChartView {
public:
    explicit TrendChart(QWidget* parent = nullptr);

    // Steady times are put on the clock by the latest reading's pair of
    // times, so a clock set meanwhile does not tear the line apart.
    void draw(const TrendHistory& history, const TrendSlice& slice, std::optional<std::pair<double, double>> limits);
    // The plot area's width in pixels: the line needs no more columns.
    int columns() const;
    const QList<ModeMark>& modeMarks() const { return modeMarks_; }

private:
    struct Capture {
        qreal x;
        std::optional<double> value;  // none for a gap, drawn on the top edge
        Verdict verdict;
    };
    static std::vector<Capture> capturesIn(const TrendHistory& history, const TrendSlice& slice,
                                           qint64 wallMinusSteady);

    template <class Series>
    Series* addSeries(const QString& name, const QPen& pen);
    void drawPieces(const TrendLine& line, qint64 wallMinusSteady);
    void showSeries(size_t index, const QList<QPointF>& points);
    void drawCaptures(const std::vector<Capture>& captures);
    void setValueRange(double lowest, double highest);
    void drawLimit(QLineSeries* line, std::optional<double> value, qreal fromX, qreal toX);

    QDateTimeAxis* timeAxis_;
    QValueAxis* valueAxis_;
    std::vector<QLineSeries*> pieces_;  // of the line; kept for the next draw, those not needed hidden
    QLineSeries* minimumLine_;
    QLineSeries* maximumLine_;
    QScatterSeries* okCaptures_;
    QScatterSeries* ngCaptures_;
    QScatterSeries* unjudgedCaptures_;
    ModeMarkItem* modeMarkItem_;
    QList<ModeMark> modeMarks_;
};

}  // namespace vx
