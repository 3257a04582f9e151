/*
 * Shows a stretch of the measured history as a chart that can be zoomed, dragged and hovered.
 * draw() reduces the slice to the plot's pixel columns, settles the value axis, then the limits,
 * the time axis, the mode bands and finally the line with its capture marks. It also remembers the
 * history, the slice and the clock offset, which the mouse handlers need to turn pixels back into
 * readings. Those handlers change the zoom members and announce it through a callback; they do not
 * redraw the readings themselves.
 */
#include "desktop/trend_chart.h"

#include <QChart>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QFontMetricsF>
#include <QGraphicsItem>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPainter>
#include <QScatterSeries>
#include <QValueAxis>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "desktop/readings_item.h"
#include "trend/trend_line.h"
#include "trend/value_fit.h"
#include "window/colours.h"

namespace vx {
namespace {

constexpr qint64 kDayMs = 24 * 3600 * 1000;
// One notch of the wheel shows this much of the span.
constexpr double kZoomPerNotch = 0.8;
// Floor for zooming the time axis with the wheel; the value axis does not use it.
constexpr int64_t kNarrowestSpanMs = 500;
// A point farther than this from the mouse is not the one hovered.
constexpr qreal kHoverReachPixels = 24;

struct ModeLook {
    uint8_t mode;
    int rgb;
};
// Light enough for the line to stand out on them.
constexpr ModeLook kModeLooks[] = {{MODE_DC_X1, 0xDDEBFF}, {MODE_DC_X10, 0xFFF0CC}, {MODE_AC_X1, 0xEBDDF7}};

QColor colour(int rgb) { return QColor::fromRgb(static_cast<QRgb>(rgb)); }

// A mode without an entry gets white, the same as the chart's background, so its band does not
// show.
QColor band_colour(uint8_t mode) {
    for (const ModeLook& look : kModeLooks)
        if (look.mode == shown_mode(mode)) return colour(look.rgb);
    return Qt::white;
}

QString text_of(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QPen dashed(int rgb) {
    QPen pen(colour(rgb), 1);
    pen.setStyle(Qt::DashLine);
    return pen;
}

// The values the y axis must take in.
struct ValueRange {
    // The zeros are placeholders until the first value replaces both, so a range such as 40 to 50
    // is not stretched down to 0. With nothing added the range stays 0 to 0, which axis_steps()
    // widens.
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

// Rounds up to the next 1, 2, 5 or 10 times the power of ten below: 0.37 has the power 0.1 and
// becomes 0.5. The argument must be above zero, as it goes through a logarithm.
double round_step(double rough) {
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    return power * (rough <= power ? 1 : rough <= 2 * power ? 2 : rough <= 5 * power ? 5 : 10);
}

// A step of 0.5 has the logarithm -0.3, floored to -1, hence one decimal; a step of 20 needs none.
// More than six are not shown.
int decimals_of(double step) { return std::clamp(-static_cast<int>(std::floor(std::log10(step))), 0, 6); }

// Widens the values by a margin, picks a step and moves both ends outward to multiples of it. For
// 0 to 10 the margin gives -0.5 to 10.5, a fifth of that is 2.2, the step becomes 5, and the axis
// runs from -5 to 15 with 5 ticks.
AxisSteps axis_steps(double lowest, double highest) {
    const double spread = highest - lowest;
    // Equal values have no spread to take a share of, and a zero step would break the logarithm: 3
    // to 3 becomes 2 to 4.
    const double margin = spread > 0 ? spread * 0.05 : std::max(1.0, std::abs(highest) * 0.05);
    lowest -= margin, highest += margin;
    const double step = round_step((highest - lowest) / 5);
    const double from = std::floor(lowest / step) * step, to = std::ceil(highest / step) * step;
    // Rounded rather than cut off, since the division of two multiples of a fractional step may
    // land just under the whole number. One more tick than steps closes the axis.
    return {from, to, static_cast<int>(std::lround((to - from) / step)) + 1, decimals_of(step)};
}

// Points are ordered by the steady clock; adding the offset gives the x in milliseconds since the
// epoch that the time axis expects.
qreal wall_x(int64_t steadyMs, qint64 wallMinusSteady) { return static_cast<qreal>(steadyMs + wallMinusSteady); }

// Points set again, even the same ones, are outlined and repainted again.
void show_points(QXYSeries* series, const QList<QPointF>& points) {
    if (series->points() != points) series->replace(points);
}

// Over range is tested before the meter error, so a point with both flags reads "over range". The
// number gets the decimals of the point's own mode.
QString readout(const TrendPoint& point) {
    QString text = QDateTime::fromMSecsSinceEpoch(point.wallMs).toString("yyyy-MM-dd hh:mm:ss.zzz") + "  ";
    if (point.overRange) text += "over range";
    else if (point.meterError) text += "no reading";
    else text += QString::number(point.value, 'f', mode_rules(point.mode).decimals) + " mT";
    text += "  " + text_of(mode_name(point.mode));
    if (point.capture) text += "  capture";
    if (point.verdict != Verdict::None) text += "  " + text_of(verdict_name(point.verdict));
    return text;
}

}  // namespace

std::vector<TrendChart::Capture> TrendChart::capturesIn(const TrendHistory& history, const TrendSlice& slice,
                                                        qint64 wallMinusSteady) {
    std::vector<Capture> captures;
    for (size_t i = slice.first; i < slice.end; ++i) {
        const TrendPoint& point = history[i];
        if (!point.capture) continue;
        // A capture taken at a gap has no usable value. It is kept without one, so that it still
        // gets a mark but does not influence the value range.
        const std::optional<double> value = point.isGap() ? std::nullopt : std::optional(point.value);
        captures.push_back({wall_x(point.steadyMs, wallMinusSteady), value, point.verdict});
    }
    return captures;
}

// Keeps the line's division into pieces, because joining them would draw a segment across a gap.
QList<QList<QPointF>> TrendChart::piecesOf(const TrendLine& line, qint64 wallMinusSteady) {
    QList<QList<QPointF>> pieces;
    pieces.reserve(static_cast<qsizetype>(line.pieceCount()));
    for (size_t i = 0; i < line.pieceCount(); ++i) {
        QList<QPointF>& points = pieces.emplace_back();
        points.reserve(static_cast<qsizetype>(line.piece(i).size()));
        for (const LinePoint& point : line.piece(i))
            points.append(QPointF(wall_x(point.steadyMs, wallMinusSteady), point.value));
    }
    return pieces;
}

// A band of colour behind the line for each stretch in one mode, its name
// in its top left corner where the band is wide enough for it: names never
// run into each other. Qt Charts has no such item of its own.
class ModeBandItem : public QGraphicsItem {
public:
    // The bands are held by reference: the list must outlive this item, and a change to it shows
    // after update(). The series only lends its axes for mapping values to positions.
    ModeBandItem(QChart* chart, QAbstractSeries* axesOf, const QList<ModeBand>& bands)
        : QGraphicsItem(chart), chart_(chart), axesOf_(axesOf), bands_(bands) {}

    void setArea(const QRectF& area) {
        if (area == area_) return;
        // Must come before the area changes, because the scene still needs the old bounding
        // rectangle to clear what was painted there.
        prepareGeometryChange();
        area_ = area;
    }
    QRectF boundingRect() const override { return area_; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
        painter->setClipRect(area_);
        const QFontMetricsF metrics(painter->font());
        // The text's baseline sits above the plot's lower edge by the font's descent and two
        // pixels, so descenders are not clipped.
        const qreal baseline = area_.bottom() - metrics.descent() - 2;
        for (const ModeBand& band : bands_) {
            // Only the x of the mapped point is used, so any y would do. Both ends are cut to the
            // plot, and a band wholly outside ends up with no width and is skipped.
            const qreal from = std::max(area_.left(), chart_->mapToPosition(QPointF(band.fromX, 0), axesOf_).x());
            const qreal to = std::min(area_.right(), chart_->mapToPosition(QPointF(band.toX, 0), axesOf_).x());
            if (to <= from) continue;
            painter->fillRect(QRectF(from, area_.top(), to - from, area_.height()), band_colour(band.mode));
            // Six pixels are the three left of the name, as drawn below, and three more on its
            // right.
            if (metrics.horizontalAdvance(band.name) + 6 > to - from) continue;
            painter->setPen(colour(kLightBlue));
            painter->drawText(QPointF(from + 3, baseline), band.name);
        }
    }

private:
    QChart* chart_;
    QAbstractSeries* axesOf_;
    const QList<ModeBand>& bands_;
    QRectF area_;
};

// Given at construction: a chart set later leaves the view's own default one unowned.
TrendChart::TrendChart(QWidget* parent) : QChartView(new QChart, parent) {
    QChart* chart = this->chart();
    // The theme's background is a gradient from white to white: the same
    // pixels, filled a pixel at a time at every repaint.
    chart->setBackgroundBrush(Qt::white);
    chart->legend()->setAlignment(Qt::AlignBottom);
    timeAxis_ = new QDateTimeAxis;
    timeAxis_->setTitleText("Time");
    chart->addAxis(timeAxis_, Qt::AlignBottom);
    valueAxis_ = new QValueAxis;
    valueAxis_->setTitleText("mT");
    chart->addAxis(valueAxis_, Qt::AlignLeft);

    // Besides showing a limit, this series serves as the reference for its axes when the bands and
    // the hover code map between values and positions.
    minimumLine_ = addSeries<QLineSeries>("minimumLimit", "Judgment limits", dashed(kGreen));
    maximumLine_ = addSeries<QLineSeries>("maximumLimit", "", dashed(kGreen));
    // Empty series: the legend's keys to the marks and the line the readings item draws.
    auto* okKey = addSeries<QScatterSeries>("okCaptures", "Capture OK", QPen(colour(kBlue)));
    auto* ngKey = addSeries<QScatterSeries>("ngCaptures", "Capture NG", QPen(colour(kRed)));
    auto* unjudgedKey = addSeries<QScatterSeries>("unjudgedCaptures", "Capture, not judged", QPen(Qt::black));
    for (QScatterSeries* key : {okKey, ngKey}) key->setColor(key->pen().color());
    unjudgedKey->setColor(Qt::transparent);
    hoveredPoint_ = addSeries<QScatterSeries>("hoveredPoint", "", QPen(colour(kOrange), 2));
    hoveredPoint_->setColor(Qt::transparent);
    hoveredPoint_->setMarkerSize(kCaptureMarkSize + 4);
    for (const ModeLook& look : kModeLooks) {
        // The legend name must equal the band's name, since drawModeBands() finds out by comparing
        // them whether the key belongs on the chart.
        auto* key = addSeries<QScatterSeries>("modeKey", text_of(mode_name(look.mode)), QPen(colour(look.rgb)));
        key->setColor(colour(look.rgb));
        key->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
        modeKeys_.push_back(key);
    }
    addSeries<QLineSeries>("readingKey", "Reading", QPen(colour(kReadingLineColour)));

    // Gets the member list itself, which drawModeBands() replaces in place.
    modeBandItem_ = new ModeBandItem(chart, minimumLine_, modeBands_);
    modeBandItem_->setZValue(1);  // under the series, which Qt Charts stacks from 4 up
    // Over the limits, as the line's series were.
    readings_ = new ReadingsItem(chart, *timeAxis_, *valueAxis_);
    readings_->setZValue(4);
    // Both items paint in plot coordinates of their own, so they have to be told whenever a layout
    // moves or resizes the plot.
    connect(chart, &QChart::plotAreaChanged, this, [this](const QRectF& area) {
        modeBandItem_->setArea(area);
        readings_->setArea(area);
    });
    // The points stay where they are in values; new ranges move them on the screen.
    connect(timeAxis_, &QDateTimeAxis::rangeChanged, this, [this] { readings_->update(); });
    connect(valueAxis_, &QValueAxis::rangeChanged, this, [this] { readings_->update(); });
    // The hover readout follows the pointer without a button held.
    viewport()->setMouseTracking(true);
}

template <class Series>
Series* TrendChart::addSeries(const QString& objectName, const QString& legendName, const QPen& pen) {
    auto* series = new Series;
    series->setObjectName(objectName);
    series->setName(legendName);
    series->setPen(pen);
    // The series has to be in the chart before axes can be attached to it; the chart then owns it.
    chart()->addSeries(series);
    series->attachAxis(timeAxis_);
    series->attachAxis(valueAxis_);
    // A series without a name of its own has no key in the legend.
    if (legendName.isEmpty()) {
        const auto hideKey = [this, series] {
            for (QLegendMarker* marker : chart()->legend()->markers(series)) marker->setVisible(false);
        };
        hideKey();
        // The legend shows a series' key again whenever the series is shown.
        connect(series, &QAbstractSeries::visibleChanged, this, hideKey);
    }
    return series;
}

const QList<QList<QPointF>>& TrendChart::linePieces() const { return readings_->pieces(); }

// Picks the marks out of what the readings item currently holds, so the result matches the last
// draw. Captures without a value are included, at the height they were given.
QList<QPointF> TrendChart::captureMarks(Verdict verdict) const {
    QList<QPointF> marks;
    for (const CaptureMark& mark : readings_->marks())
        if (mark.verdict == verdict) marks.append(mark.at);
    return marks;
}

// At least one, so that the reduction of the line has a column to work with even while the plot
// has no width.
int TrendChart::columns() const { return std::max(1, static_cast<int>(chart()->plotArea().width())); }

// The order matters at one point: the value range has to be set before the marks are built,
// because a capture without a value is placed at the axis' upper end.
void TrendChart::draw(const TrendHistory& history, const TrendSlice& slice,
                      std::optional<std::pair<double, double>> limits) {
    // One offset, taken from the latest point, places the whole slice. Distances along the axis
    // therefore follow the steady clock, even if the wall clock was set in between.
    const qint64 wallMinusSteady = history.empty() ? QDateTime::currentMSecsSinceEpoch()
                                                   : history.latest().wallMs - history.latest().steadyMs;
    // Kept as a pointer for the wheel and hover handlers, so the history must stay alive for as
    // long as they can run.
    history_ = &history;
    drawn_ = slice;
    wallMinusSteady_ = wallMinusSteady;
    const TrendLine line = trend_line(history, slice, columns());
    const std::vector<Capture> captures = capturesIn(history, slice, wallMinusSteady);
    ValueRange range;
    // The fitted range is used when it is asked for and can be found; otherwise the range takes in
    // the drawn line and the captures' values.
    if (const auto fitted = fitValues_ ? fitted_values(history, slice) : std::nullopt) {
        range.add(fitted->first), range.add(fitted->second);
    } else {
        for (const LinePoint& point : line.points) range.add(point.value);
        for (const Capture& capture : captures)
            if (capture.value) range.add(*capture.value);
    }
    if (limits) range.add(limits->first), range.add(limits->second);
    // A zoom replaces everything gathered above, the limits included, so a limit line may then lie
    // outside the view.
    if (zoomedValues_) range = {zoomedValues_->first, zoomedValues_->second, true};
    setValueRange(range.lowest, range.highest);

    const qreal fromX = wall_x(slice.fromMs, wallMinusSteady);
    const qreal toX = std::max(wall_x(slice.toMs, wallMinusSteady), fromX + 1000);  // a lone first point gets a second
    drawLimit(minimumLine_, limits ? std::optional(limits->first) : std::nullopt, fromX, toX);
    drawLimit(maximumLine_, limits ? std::optional(limits->second) : std::nullopt, fromX, toX);
    // The date appears once the span exceeds a day, and milliseconds below ten seconds, where
    // whole seconds would repeat between ticks.
    const QString format = toX - fromX > kDayMs ? "MM-dd hh:mm" : toX - fromX < 10'000 ? "hh:mm:ss.zzz" : "hh:mm:ss";
    // The same format set again lays the axis out again.
    if (timeAxis_->format() != format) timeAxis_->setFormat(format);
    const QDateTime from = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(fromX));
    const QDateTime to = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(toX));
    // The same range set again makes its labels anew as rich text and repaints the whole plot.
    if (timeAxis_->min() != from || timeAxis_->max() != to) timeAxis_->setRange(from, to);
    drawModeBands(history, slice, wallMinusSteady);
    readings_->show(piecesOf(line, wallMinusSteady), marksOf(captures));
}

// Builds the bands from left to right: a mode change closes the open band at its x and opens the
// next one there, so neighbours touch without a gap. An empty slice gives no bands, which also
// hides the mode keys in the legend.
void TrendChart::drawModeBands(const TrendHistory& history, const TrendSlice& slice, qint64 wallMinusSteady) {
    QList<ModeBand> bands;
    if (!slice.empty()) {
        const uint8_t first = shown_mode(history[slice.first].mode);
        // The zero end is a placeholder, filled in by the next change or, for the last band, after
        // the loop.
        bands.append({wall_x(slice.fromMs, wallMinusSteady), 0, first, text_of(mode_name(first))});
        for (const ModeChange& change : history.modeChanges(slice)) {
            const qreal x = wall_x(change.steadyMs, wallMinusSteady);
            bands.back().toX = x;
            const uint8_t mode = shown_mode(history[change.index].mode);
            bands.append({x, 0, mode, text_of(change.name)});
        }
        // The last point can lie beyond the slice's nominal end; the band then reaches as far as
        // the point.
        bands.back().toX = wall_x(std::max(slice.toMs, history[slice.end - 1].steadyMs), wallMinusSteady);
    }
    for (QScatterSeries* key : modeKeys_) {
        const bool present = std::any_of(bands.begin(), bands.end(),
                                         [key](const ModeBand& band) { return band.name == key->name(); });
        // Set only on a change, as showing or hiding a series makes the legend update.
        if (key->isVisible() != present) key->setVisible(present);
    }
    // Bands move with the time axis, which steps only now and then.
    if (bands == modeBands_) return;
    modeBands_ = bands;
    modeBandItem_->update();
}

// A capture without a value sits at the upper end of the value axis, so it remains visible at its
// time.
QList<CaptureMark> TrendChart::marksOf(const std::vector<Capture>& captures) const {
    QList<CaptureMark> marks;
    for (const Capture& capture : captures)
        marks.append({QPointF(capture.x, capture.value.value_or(valueAxis_->max())), capture.verdict});
    return marks;
}

void TrendChart::setValueRange(double lowest, double highest) {
    // Expects the range as gathered by draw(); the margin and the rounding to whole steps happen
    // here.
    AxisSteps steps = axis_steps(lowest, highest);
    // Zoomed by the user: exactly those values, the ticks wherever they fall.
    if (zoomedValues_) steps = {lowest, highest, 6, decimals_of(round_step((highest - lowest) / 5))};
    valueAxis_->setRange(steps.lowest, steps.highest);
    valueAxis_->setTickCount(steps.ticks);
    // Setting even the same format lays the whole chart out again.
    const QString format = QString("%.%1f").arg(steps.decimals);
    if (valueAxis_->labelFormat() != format) valueAxis_->setLabelFormat(format);
}

// A limit is a horizontal line of two points over the drawn time span; without a value it is
// hidden and emptied.
void TrendChart::drawLimit(QLineSeries* line, std::optional<double> value, qreal fromX, qreal toX) {
    if (line->isVisible() != value.has_value()) line->setVisible(value.has_value());
    // Even an empty series cleared again repaints the whole plot.
    if (value) show_points(line, {QPointF(fromX, *value), QPointF(toX, *value)});
    else if (line->count() > 0) line->clear();
}

// Gives the position as fractions of the plot, x from the left and y from the bottom, as the axes
// run. Outside the plot, or while it has no size, there is none.
std::optional<QPointF> TrendChart::inPlot(QPointF position) const {
    const QRectF area = chart()->plotArea();
    const QPointF at = mapToScene(position.toPoint());
    if (!area.contains(at) || area.width() <= 0 || area.height() <= 0) return std::nullopt;
    return QPointF((at.x() - area.left()) / area.width(), (area.bottom() - at.y()) / area.height());
}

// draw() reads zoomedValues_ itself but takes its times from the slice it is given, so a new
// zoomedTime_ has to reach it through the slice.
void TrendChart::changeView() {
    if (viewChanged_) viewChanged_();
}

void TrendChart::resetView() {
    zoomedTime_.reset();
    zoomedValues_.reset();
    changeView();
}

// A value zoom would override the fit in draw(), so it is dropped; the time zoom stays.
void TrendChart::setFitValues(bool fit) {
    fitValues_ = fit;
    zoomedValues_.reset();
    changeView();
}

void TrendChart::wheelEvent(QWheelEvent* event) {
    const auto at = inPlot(event->position());
    const int notches = event->angleDelta().y();
    // Ignored events go on to the parent widget, so the wheel keeps working there when the pointer
    // is off the plot or nothing has been drawn.
    if (!at || notches == 0 || !history_) return event->ignore();
    // A notch is 120 units: one forward gives 0.8 of the span, one back 1.25 times it, and finer
    // wheels give fractions in between.
    const double factor = std::pow(kZoomPerNotch, notches / 120.0);
    if (event->modifiers() & Qt::ControlModifier) {
        const double low = valueAxis_->min(), high = valueAxis_->max();
        // The value under the pointer stays in place. On an axis from 0 to 10 with the pointer a
        // quarter up, the anchor is 2.5, and one notch in shows 0.5 to 8.5.
        const double anchor = low + at->y() * (high - low);
        zoomedValues_ = std::pair(anchor - at->y() * (high - low) * factor,
                                  anchor + (1 - at->y()) * (high - low) * factor);
    } else {
        const auto span = static_cast<double>(drawn_.toMs - drawn_.fromMs);
        const double anchor = static_cast<double>(drawn_.fromMs) + at->x() * span;
        // Limited before the start is computed from it, so the time under the pointer keeps its
        // place even at the narrowest span.
        const double newSpan = std::max<double>(kNarrowestSpanMs, span * factor);
        const auto fromMs = static_cast<int64_t>(std::llround(anchor - at->x() * newSpan));
        zoomedTime_ = SteadyRange{fromMs, fromMs + static_cast<int64_t>(std::llround(newSpan))};
    }
    event->accept();
    changeView();
}

void TrendChart::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !inPlot(event->position()) || !history_)
        return QChartView::mousePressEvent(event);
    // Where the drag began and the range shown then are both kept; moves are measured from these,
    // so rounding does not add up over a long drag.
    dragFrom_ = event->position().toPoint();
    dragStart_ = SteadyRange{drawn_.fromMs, drawn_.toMs};
    setCursor(Qt::ClosedHandCursor);
    event->accept();
}

void TrendChart::mouseMoveEvent(QMouseEvent* event) {
    if (!dragFrom_) {
        hover(event->position());
        return QChartView::mouseMoveEvent(event);
    }
    const qreal width = chart()->plotArea().width();
    if (width <= 0) return;
    const auto span = static_cast<double>(dragStart_.toMs - dragStart_.fromMs);
    // Dragging right shows earlier times: 100 pixels on a plot 800 wide showing 60 seconds shift
    // the range by -7500 ms. The span itself is unchanged.
    const auto shiftMs = static_cast<int64_t>(std::llround(-(event->position().x() - dragFrom_->x()) * span / width));
    zoomedTime_ = SteadyRange{dragStart_.fromMs + shiftMs, dragStart_.toMs + shiftMs};
    event->accept();
    changeView();
}

void TrendChart::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing another button does not end a drag in progress.
    if (!dragFrom_ || event->button() != Qt::LeftButton) return QChartView::mouseReleaseEvent(event);
    dragFrom_.reset();
    unsetCursor();
    event->accept();
}

// Qt delivers the second press of a double click here instead of to mousePressEvent(), so it does
// not start a drag.
void TrendChart::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QChartView::mouseDoubleClickEvent(event);
    event->accept();
    resetView();
}

void TrendChart::leaveEvent(QEvent* event) {
    hoveredPoint_->clear();
    // An empty text tells the listener that nothing is hovered any more.
    if (hovered_) hovered_({});
    QChartView::leaveEvent(event);
}

// Finds the drawn point nearest in time to the pointer, rings it and passes on its description.
// When no point qualifies, the text and the mark stay empty, which removes the previous ones.
void TrendChart::hover(QPointF position) {
    QString text;
    QList<QPointF> mark;
    // The slice holds indices from the last draw, so they are checked against the history's
    // present size before any is used.
    if (history_ && !drawn_.empty() && drawn_.end <= history_->size() && inPlot(position)) {
        const QPointF value = chart()->mapToValue(mapToScene(position.toPoint()), minimumLine_);
        // The axis is in wall time; taking off the offset of the last draw gives the steady time
        // the history is searched by.
        const int64_t ms = static_cast<int64_t>(std::llround(value.x())) - wallMinusSteady_;
        const TrendPoint& point = (*history_)[history_->nearest(drawn_, ms)];
        // A gap has no value to point at, so its ring goes to the upper end of the axis, where
        // marksOf() puts a capture without a value.
        const qreal y = point.isGap() ? valueAxis_->max() : point.value;
        const QPointF where = chart()->mapToPosition(QPointF(wall_x(point.steadyMs, wallMinusSteady_), y), minimumLine_);
        // Only the horizontal distance counts, so the pointer need not be near the line's height.
        // It is measured in pixels, so the reach feels the same at any zoom.
        if (std::abs(where.x() - mapToScene(position.toPoint()).x()) <= kHoverReachPixels) {
            text = readout(point);
            mark.append(QPointF(wall_x(point.steadyMs, wallMinusSteady_), y));
        }
    }
    show_points(hoveredPoint_, mark);
    if (hovered_) hovered_(text);
}

}  // namespace vx
