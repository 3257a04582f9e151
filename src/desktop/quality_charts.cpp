/*
 * Builds Qt charts from figures worked out beforehand: a histogram, an individuals chart and a
 * moving range chart. Each builder first finds the span its axes must cover, then makes the axes,
 * then adds the series to them. In the two point charts the point at index i stands at x = i + 1,
 * and the axis runs from 0.5 to the number of points plus 0.5. Without data the result is a titled
 * chart with no axes. Charts are returned without a parent, so the caller must take them over.
 */
#include "desktop/quality_charts.h"

#include <QAreaSeries>
#include <QChart>
#include <QLineSeries>
#include <QPen>
#include <QScatterSeries>
#include <QValueAxis>
#include <algorithm>
#include <vector>

namespace vx {
namespace {

QString text(const std::string& s) { return QString::fromStdString(s); }

QLineSeries* line(const QString& name, QColor colour, Qt::PenStyle style) {
    auto* series = new QLineSeries;
    series->setName(name);
    QPen pen(colour);
    pen.setWidth(2);
    pen.setStyle(style);
    series->setPen(pen);
    return series;
}

struct Axes {
    QValueAxis* x;
    QValueAxis* y;
};

Axes add_axes(QChart* chart, double left, double right, double bottom, double top) {
    auto* x = new QValueAxis;
    auto* y = new QValueAxis;
    // Leaves 5 percent of the span free at each end: 0 to 10 becomes -0.5 to 10.5. A flat span
    // gets 1 each way, as the axis would otherwise have no height.
    const double margin = top > bottom ? (top - bottom) * 0.05 : 1.0;
    x->setRange(left, right);
    y->setRange(bottom - margin, top + margin);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    return {x, y};
}

void attach(QChart* chart, QAbstractSeries* series, const Axes& axes) {
    // The order counts: attachAxis fails for a series that is not yet in the chart. add_axes has
    // already put the axes there, and the chart owns both from then on.
    chart->addSeries(series);
    series->attachAxis(axes.x);
    series->attachAxis(axes.y);
}

// A horizontal line across the points.
void level(QChart* chart, const Axes& axes, double y, double right, const QString& name, QColor colour,
           Qt::PenStyle style) {
    QLineSeries* series = line(name, colour, style);
    // Begins half a step left of the first point, where the axis begins, so the line crosses the
    // whole plot.
    series->append(0.5, y);
    series->append(right, y);
    attach(chart, series, axes);
}

// With the judgment off, the group's limits neither widen an axis nor get drawn.
bool judged(const CaptureGroup& group) {
    return group.limits.judgment != JudgmentKind::Off;
}

}  // namespace

QChart* histogram_chart(const ValueHistogram& histogram, const CaptureGroup& group) {
    auto* chart = new QChart;
    chart->legend()->setVisible(false);
    chart->setTitle(text(group_title(group)));
    if (histogram.counts.empty()) return chart;
    auto* outline = new QLineSeries(chart);  // an area series does not own its line
    // At least 1, so the scale keeps a sensible height when all counts are zero.
    int top = 1;
    for (size_t i = 0; i < histogram.counts.size(); ++i) {
        const double left = histogram.start + histogram.binWidth * static_cast<double>(i);
        // Each bin goes up its left side and down its right. With start 0, width 2 and counts 3
        // and 5, the outline runs (0,0) (0,3) (2,3) (2,0), then (2,0) (2,5) (4,5) (4,0).
        outline->append(left, 0);
        outline->append(left, histogram.counts[i]);
        outline->append(left + histogram.binWidth, histogram.counts[i]);
        outline->append(left + histogram.binWidth, 0);
        top = std::max(top, histogram.counts[i]);
    }
    double left = histogram.start, right = histogram.start + histogram.binWidth * histogram.counts.size();
    // Limits beyond the bins widen the x axis, so that their lines stay in view.
    if (judged(group)) {
        left = std::min(left, static_cast<double>(group.limits.lower));
        right = std::max(right, static_cast<double>(group.limits.upper));
    }
    const double margin = (right - left) * 0.03;
    // Room of one count is left above the highest bar, and add_axes adds its own margin: a top of
    // 9 gives a y axis from -0.5 to 10.5.
    const Axes axes = add_axes(chart, left - margin, right + margin, 0, top + 1);
    axes.y->setLabelFormat("%d");
    auto* bars = new QAreaSeries(outline);
    bars->setName("values");
    bars->setBrush(QColor(70, 110, 190));
    attach(chart, bars, axes);
    if (judged(group)) {
        for (const auto& [limit, name] : {std::pair{group.limits.lower, "lower limit"}, std::pair{group.limits.upper, "upper limit"}}) {
            QLineSeries* series = line(name, Qt::red, Qt::DashLine);
            series->append(limit, 0.0);
            series->append(limit, top + 1);
            attach(chart, series, axes);
        }
    }
    return chart;
}

QChart* individuals_chart_of(const IndividualsChart& chart, const CaptureGroup& group) {
    auto* view = new QChart;
    view->setTitle("Individuals");
    view->legend()->setAlignment(Qt::AlignRight);
    if (chart.points.empty()) return view;
    const double right = static_cast<double>(chart.points.size()) + 0.5;
    double bottom = chart.points.front().value, top = bottom;
    for (const ControlPoint& p : chart.points) bottom = std::min(bottom, p.value), top = std::max(top, p.value);
    // Control limits count only once the chart is ready; before that they are not drawn and must
    // not stretch the axis.
    if (chart.ready) bottom = std::min(bottom, chart.lower), top = std::max(top, chart.upper);
    if (judged(group)) {
        bottom = std::min(bottom, static_cast<double>(group.limits.lower));
        top = std::max(top, static_cast<double>(group.limits.upper));
    }
    const Axes axes = add_axes(view, 0.5, right, bottom, top);
    axes.x->setLabelFormat("%d");
    QLineSeries* values = line("values", QColor(70, 110, 190), Qt::SolidLine);
    auto* broken = new QScatterSeries;
    broken->setName(kRuleBrokenSeries);
    broken->setColor(Qt::red);
    broken->setMarkerSize(10);
    for (size_t i = 0; i < chart.points.size(); ++i) {
        values->append(static_cast<double>(i + 1), chart.points[i].value);
        // A point that breaks a rule goes into both series, so the line runs on through it and the
        // red marker comes on top of that. The series is attached even when it stays empty.
        if (chart.points[i].rulesBroken) broken->append(static_cast<double>(i + 1), chart.points[i].value);
    }
    attach(view, values, axes);
    attach(view, broken, axes);
    if (chart.ready) {
        level(view, axes, chart.centre, right, "centre", QColor(0, 140, 0), Qt::SolidLine);
        level(view, axes, chart.upper, right, "UCL", QColor(0, 140, 0), Qt::DashLine);
        level(view, axes, chart.lower, right, "LCL", QColor(0, 140, 0), Qt::DashLine);
    }
    if (judged(group)) {
        // Dotted red keeps the judgment's limits apart from the dashed green control limits, as
        // both can be shown together.
        level(view, axes, group.limits.lower, right, "lower limit", Qt::red, Qt::DotLine);
        level(view, axes, group.limits.upper, right, "upper limit", Qt::red, Qt::DotLine);
    }
    return view;
}

QChart* moving_range_chart_of(const IndividualsChart& chart) {
    auto* view = new QChart;
    view->setTitle("Moving range");
    view->legend()->setAlignment(Qt::AlignRight);
    std::vector<std::pair<double, double>> ranges;
    // Starts from the upper control limit, so that its line fits even when all ranges lie below
    // it.
    double top = chart.movingRangeUpper;
    for (size_t i = 0; i < chart.points.size(); ++i)
        if (chart.points[i].movingRange) {
            // A range keeps the number of its point. If the first of four points has none, the
            // line starts at x = 2; a gap further on is bridged by a straight line.
            ranges.emplace_back(static_cast<double>(i + 1), *chart.points[i].movingRange);
            top = std::max(top, *chart.points[i].movingRange);
        }
    if (ranges.empty()) return view;
    // Taken from the number of points, not of ranges, so that this x axis matches that of the
    // individuals chart.
    const double right = static_cast<double>(chart.points.size()) + 0.5;
    const Axes axes = add_axes(view, 0.5, right, 0.0, top);
    axes.x->setLabelFormat("%d");
    QLineSeries* values = line("moving range", QColor(70, 110, 190), Qt::SolidLine);
    for (const auto& [x, y] : ranges) values->append(x, y);
    attach(view, values, axes);
    if (chart.ready) {
        level(view, axes, chart.movingRangeCentre, right, "centre", QColor(0, 140, 0), Qt::SolidLine);
        level(view, axes, chart.movingRangeUpper, right, "UCL", QColor(0, 140, 0), Qt::DashLine);
    }
    return view;
}

}  // namespace vx
