#include "desktop/trend_chart.h"

#include <QChart>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QFontMetricsF>
#include <QGraphicsItem>
#include <QLineSeries>
#include <QPainter>
#include <QScatterSeries>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "trend/trend_line.h"
#include "window/colours.h"

namespace vx {
namespace {

constexpr int kReadingColour = 0x202020;
constexpr qreal kCaptureMarkSize = 9;
constexpr qint64 kDayMs = 24 * 3600 * 1000;
// Qt Charts outlines a whole series again whenever its points change. A piece
// of line is drawn as series of this many points, each beginning where the one
// before it ended: as the line grows, only its last series changes.
constexpr qsizetype kPointsPerSeries = 64;

QColor colour(int rgb) { return QColor::fromRgb(static_cast<QRgb>(rgb)); }

QPen dashed(int rgb) {
    QPen pen(colour(rgb), 1);
    pen.setStyle(Qt::DashLine);
    return pen;
}

// The values the y axis must take in.
struct ValueRange {
    double lowest = 0, highest = 0;
    bool any = false;

    void add(double value) {
        lowest = any ? std::min(lowest, value) : value;
        highest = any ? std::max(highest, value) : value;
        any = true;
    }
};

// Round steps of 1, 2 or 5 times a power of ten, about five of them over
// the values. QValueAxis::applyNiceNumbers() can recurse without end in Qt 6.4.
struct AxisSteps {
    double lowest, highest;
    int ticks;
    int decimals;  // enough to tell the steps apart
};

AxisSteps axis_steps(double lowest, double highest) {
    const double spread = highest - lowest;
    const double margin = spread > 0 ? spread * 0.05 : std::max(1.0, std::abs(highest) * 0.05);
    lowest -= margin, highest += margin;
    const double rough = (highest - lowest) / 5;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    const double step = power * (rough <= power ? 1 : rough <= 2 * power ? 2 : rough <= 5 * power ? 5 : 10);
    const double from = std::floor(lowest / step) * step, to = std::ceil(highest / step) * step;
    const int decimals = std::max(0, -static_cast<int>(std::floor(std::log10(step))));
    return {from, to, static_cast<int>(std::lround((to - from) / step)) + 1, decimals};
}

qreal wall_x(int64_t steadyMs, qint64 wallMinusSteady) { return static_cast<qreal>(steadyMs + wallMinusSteady); }

// Points set again, even the same ones, are outlined and repainted again.
void show_points(QXYSeries* series, const QList<QPointF>& points) {
    if (series->points() != points) series->replace(points);
}

}  // namespace

std::vector<TrendChart::Capture> TrendChart::capturesIn(const TrendHistory& history, const TrendSlice& slice,
                                                        qint64 wallMinusSteady) {
    std::vector<Capture> captures;
    for (size_t i = slice.first; i < slice.end; ++i) {
        const TrendPoint& point = history[i];
        if (!point.capture) continue;
        const std::optional<double> value = point.isGap() ? std::nullopt : std::optional(point.value);
        captures.push_back({wall_x(point.steadyMs, wallMinusSteady), value, point.verdict});
    }
    return captures;
}

// Vertical lines with the new mode's name, drawn over the plot area by hand:
// Qt Charts has no mark of its own that carries a text.
class ModeMarkItem : public QGraphicsItem {
public:
    ModeMarkItem(QChart* chart, QAbstractSeries* axesOf, const QList<ModeMark>& marks)
        : QGraphicsItem(chart), chart_(chart), axesOf_(axesOf), marks_(marks) {}

    void setArea(const QRectF& area) {
        prepareGeometryChange();
        area_ = area;
    }
    QRectF boundingRect() const override { return area_; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
        painter->setClipRect(area_);
        painter->setPen(dashed(kLightBlue));
        const qreal baseline = area_.top() + QFontMetricsF(painter->font()).ascent() + 2;
        for (const ModeMark& mark : marks_) {
            const qreal x = chart_->mapToPosition(QPointF(mark.x, 0), axesOf_).x();
            painter->drawLine(QPointF(x, area_.top()), QPointF(x, area_.bottom()));
            painter->drawText(QPointF(x + 3, baseline), mark.name);
        }
    }

private:
    QChart* chart_;
    QAbstractSeries* axesOf_;
    const QList<ModeMark>& marks_;
    QRectF area_;
};

// Given at construction: a chart set later leaves the view's own default one unowned.
TrendChart::TrendChart(QWidget* parent) : QChartView(new QChart, parent) {
    QChart* chart = this->chart();
    chart->legend()->hide();
    timeAxis_ = new QDateTimeAxis;
    timeAxis_->setTitleText("Time");
    chart->addAxis(timeAxis_, Qt::AlignBottom);
    valueAxis_ = new QValueAxis;
    valueAxis_->setTitleText("mT");
    chart->addAxis(valueAxis_, Qt::AlignLeft);

    minimumLine_ = addSeries<QLineSeries>("minimumLimit", dashed(kGreen));
    maximumLine_ = addSeries<QLineSeries>("maximumLimit", dashed(kGreen));
    okCaptures_ = addSeries<QScatterSeries>("okCaptures", QPen(colour(kBlue)));
    ngCaptures_ = addSeries<QScatterSeries>("ngCaptures", QPen(colour(kRed)));
    unjudgedCaptures_ = addSeries<QScatterSeries>("unjudgedCaptures", QPen(Qt::black));
    for (QScatterSeries* marks : {okCaptures_, ngCaptures_}) {
        marks->setColor(marks->pen().color());
        marks->setMarkerSize(kCaptureMarkSize);
    }
    unjudgedCaptures_->setColor(Qt::transparent);
    unjudgedCaptures_->setMarkerSize(kCaptureMarkSize);

    modeMarkItem_ = new ModeMarkItem(chart, minimumLine_, modeMarks_);
    modeMarkItem_->setZValue(100);  // over the series, which Qt Charts stacks from 4 up
    connect(chart, &QChart::plotAreaChanged, this, [this](const QRectF& area) { modeMarkItem_->setArea(area); });
}

template <class Series>
Series* TrendChart::addSeries(const QString& name, const QPen& pen) {
    auto* series = new Series;
    series->setObjectName(name);
    series->setPen(pen);
    chart()->addSeries(series);
    series->attachAxis(timeAxis_);
    series->attachAxis(valueAxis_);
    return series;
}

int TrendChart::columns() const { return std::max(1, static_cast<int>(chart()->plotArea().width())); }

void TrendChart::draw(const TrendHistory& history, const TrendSlice& slice,
                      std::optional<std::pair<double, double>> limits) {
    const qint64 wallMinusSteady = history.empty() ? QDateTime::currentMSecsSinceEpoch()
                                                   : history.latest().wallMs - history.latest().steadyMs;
    const TrendLine line = trend_line(history, slice, columns());
    const std::vector<Capture> captures = capturesIn(history, slice, wallMinusSteady);
    ValueRange range;
    for (const LinePoint& point : line.points) range.add(point.value);
    for (const Capture& capture : captures)
        if (capture.value) range.add(*capture.value);
    if (limits) range.add(limits->first), range.add(limits->second);
    setValueRange(range.lowest, range.highest);

    drawPieces(line, wallMinusSteady);
    drawCaptures(captures);
    const qreal fromX = wall_x(slice.fromMs, wallMinusSteady);
    const qreal toX = std::max(wall_x(slice.toMs, wallMinusSteady), fromX + 1000);  // a lone first point gets a second
    drawLimit(minimumLine_, limits ? std::optional(limits->first) : std::nullopt, fromX, toX);
    drawLimit(maximumLine_, limits ? std::optional(limits->second) : std::nullopt, fromX, toX);
    timeAxis_->setFormat(toX - fromX > kDayMs ? "MM-dd hh:mm" : "hh:mm:ss");
    timeAxis_->setRange(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(fromX)),
                        QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(toX)));

    QList<ModeMark> marks;
    for (const ModeChange& change : history.modeChanges(slice)) {
        const QString name = QString::fromUtf8(change.name.data(), static_cast<qsizetype>(change.name.size()));
        marks.append({wall_x(change.steadyMs, wallMinusSteady), name});
    }
    // Marks move with the time axis: drawn again unless there are none.
    if (marks.isEmpty() && modeMarks_.isEmpty()) return;
    modeMarks_ = marks;
    modeMarkItem_->update();
}

void TrendChart::drawPieces(const TrendLine& line, qint64 wallMinusSteady) {
    size_t shown = 0;
    for (size_t i = 0; i < line.pieceCount(); ++i) {
        QList<QPointF> points;
        points.reserve(static_cast<qsizetype>(line.piece(i).size()));
        for (const LinePoint& point : line.piece(i))
            points.append(QPointF(wall_x(point.steadyMs, wallMinusSteady), point.value));
        for (qsizetype from = 0; from == 0 || from + 1 < points.size(); from += kPointsPerSeries - 1)
            showSeries(shown++, points.mid(from, kPointsPerSeries));
    }
    for (size_t i = shown; i < pieces_.size() && pieces_[i]->isVisible(); ++i) {
        pieces_[i]->clear();
        pieces_[i]->setVisible(false);
    }
}

void TrendChart::showSeries(size_t index, const QList<QPointF>& points) {
    if (index == pieces_.size()) pieces_.push_back(addSeries<QLineSeries>("reading", QPen(colour(kReadingColour))));
    QLineSeries* series = pieces_[index];
    // A lone reading between gaps would be a line of no length.
    series->setPointsVisible(points.size() == 1);
    show_points(series, points);
    series->setVisible(true);
}

void TrendChart::drawCaptures(const std::vector<Capture>& captures) {
    QList<QPointF> ok, ng, unjudged;
    for (const Capture& capture : captures) {
        QList<QPointF>& marks = capture.verdict == Verdict::Ok ? ok : capture.verdict == Verdict::Ng ? ng : unjudged;
        marks.append(QPointF(capture.x, capture.value.value_or(valueAxis_->max())));
    }
    show_points(okCaptures_, ok);
    show_points(ngCaptures_, ng);
    show_points(unjudgedCaptures_, unjudged);
}

void TrendChart::setValueRange(double lowest, double highest) {
    const AxisSteps steps = axis_steps(lowest, highest);
    valueAxis_->setRange(steps.lowest, steps.highest);
    valueAxis_->setTickCount(steps.ticks);
    // Setting even the same format lays the whole chart out again.
    const QString format = QString("%.%1f").arg(steps.decimals);
    if (valueAxis_->labelFormat() != format) valueAxis_->setLabelFormat(format);
}

void TrendChart::drawLimit(QLineSeries* line, std::optional<double> value, qreal fromX, qreal toX) {
    line->setVisible(value.has_value());
    if (value) show_points(line, {QPointF(fromX, *value), QPointF(toX, *value)});
    else line->clear();
}

}  // namespace vx
