// The trend window on the real Qt Charts, offscreen, exporting real files.
#include <QAbstractItemView>
#include <QChart>
#include <QCheckBox>
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QGraphicsScene>
#include <QGuiApplication>
#include <QDateTimeAxis>
#include <QLegend>
#include <QLegendMarker>
#include <QWheelEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QLineSeries>
#include <QMessageBox>
#include <QPushButton>
#include <QScatterSeries>
#include <QPaintEvent>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QValueAxis>
#include <algorithm>
#include <functional>
#include <memory>

#include "posix/posix_data_files.h"
#include "desktop/trend_chart.h"
#include "desktop/steady_label.h"
#include "desktop/trend_window.h"
#include "tests/support/fakes.h"
#include "tests/support/fixed_time_zone.h"
#include "tests/support/modal_dialogs.h"
#include "tests/support/trend_points.h"
#include "trend/trend_statistics.h"
#include "window/colours.h"

namespace vx {
namespace {

using test::captured;
using test::kTrendWallStartMs;
using test::over_range;
using test::reading;
using test::when_modal;

constexpr int kCentralEurope = 3600;
constexpr const char* kHeader = "time,seconds,value_mT,mode,over_range,capture,verdict";

// The time axis counts milliseconds of wall time, while the points are made with offsets from the
// start: wall_x(200) is the start and 200 ms. A double holds such numbers exactly, so they can be
// compared.
qreal wall_x(int64_t steadyMs) { return static_cast<qreal>(kTrendWallStartMs + steadyMs); }

// A missing file and an empty one both give an empty string, so callers compare with the content
// they expect.
QString text_of(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// As the user does: the name typed into the dialog's name field, in place
// of the file picked in its list.
void type_name(QFileDialog* dialog, const QString& name) {
    auto* list = dialog->findChild<QAbstractItemView*>("listView");
    auto* field = dialog->findChild<QLineEdit*>("fileNameEdit");
    QVERIFY(list && field);
    list->clearSelection();
    field->setText(name);
}

// The folder's entries, hidden ones (a temporary file left behind) included.
QStringList entries(const QString& folder) {
    // Sorted by name, so that the result can be compared with a list as it stands.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// The region a widget paints while it lives.
class PaintedRegion : public QObject {
public:
    // Watches from here to its destruction, and the widget has to live longer than that, as the
    // destructor removes the filter from it.
    explicit PaintedRegion(QWidget& widget) : widget_(widget) { widget_.installEventFilter(this); }
    ~PaintedRegion() override { widget_.removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        // Regions of several paints are added up, in the widget's own coordinates. Returning false
        // lets the event go on to the widget, which paints as usual.
        if (event->type() == QEvent::Paint) region += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
    QRegion region;

private:
    QWidget& widget_;
};

}  // namespace

// The history is filled by hand, without a session or a clock. Points appended to it reach the
// chart and the figures when refresh is called, and the tests then read the chart's pieces, bands
// and marks, or its pixels. A test opens the window itself, so that it can choose the data folder
// first.
class TrendWindowTest : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> dir;
    test::FixedTimeZone zone{kCentralEurope};
    std::unique_ptr<TrendHistory> history;
    std::unique_ptr<PosixDataFiles> files;
    test::FakeLauncher launcher;
    // Declared last, and so destroyed before the history, files, zone and launcher it was built
    // with.
    std::unique_ptr<TrendWindow> window;

    // A window exporting to `dataFolder` (by default one not made yet), shown.
    void open(const QString& dataFolder = {}) {
        // The default folder does not exist yet, so an export into it also has to create it.
        const QString folder = dataFolder.isEmpty() ? dir->filePath("VX-350lab") : dataFolder;
        files = std::make_unique<PosixDataFiles>(folder.toStdString());
        window = std::make_unique<TrendWindow>(*history, *files, zone, launcher);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    void append(std::initializer_list<TrendPoint> points) {
        // The whole group goes into the history before one refresh, so the window draws it in one
        // go.
        for (const TrendPoint& point : points) history->append(point);
        window->refresh();
    }

    TrendChart* chart() const { return window->findChild<TrendChart*>(); }

    template <class Series>
    Series* series(const char* name) const {
        for (QAbstractSeries* s : chart()->chart()->series())
            if (s->objectName() == name) return qobject_cast<Series*>(s);
        return nullptr;
    }

    const QList<QList<QPointF>>& shownPieces() const { return chart()->linePieces(); }
    // Where a value is drawn, in the chart view's pixels.
    QPoint pixelOf(qreal x, qreal value) const {
        // Chart coordinates belong to a pair of axes, which mapToPosition finds through a series.
        // The minimum limit's series serves for that even while it is hidden. The result is in the
        // scene and is then taken to the view's pixels.
        return chart()->mapFromScene(chart()->chart()->mapToPosition(QPointF(x, value), series<QLineSeries>("minimumLimit")));
    }
    // The scene's rectangles repainted by what `change` does.
    QList<QRectF> repaintedBy(const std::function<void()>& change) const {
        // The chart lays itself out after a drawing, and paints after that.
        for (int settling = 0; settling < 3; ++settling) QApplication::processEvents();
        // The spy starts once the layout has settled, so that repaints left over from earlier
        // drawings are not counted. The scene reports changes from the event loop, which is why
        // events are processed again after the change and before the rectangles are collected.
        QSignalSpy changed(chart()->scene(), &QGraphicsScene::changed);
        change();
        QApplication::processEvents();
        QList<QRectF> rects;
        for (const QList<QVariant>& signal : changed) rects += signal.first().value<QList<QRectF>>();
        return rects;
    }

    QString statistics(const char* row) const { return window->findChild<SteadyLabel*>(row)->text(); }
    bool recordingRowShown() const {
        return window->findChild<SteadyLabel*>("recordingStatistics")->isVisibleTo(window.get());
    }
    void chooseSpan(const char* label) {
        auto* span = window->findChild<QComboBox*>();
        // The label has to match exactly. findText gives -1 for an unknown one, which would leave
        // the box without a choice.
        span->setCurrentIndex(span->findText(label));
    }

private slots:
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        history = std::make_unique<TrendHistory>();
    }
    void cleanup() {
        // The window goes first, since it was given the files and the history; init replaces the
        // history afterwards.
        window.reset();
        files.reset();
    }

    void isATopLevelWindowWithItsSpans() {
        open();
        QCOMPARE(window->windowTitle(), QString("Trend"));
        QVERIFY(window->isWindow());
        auto* span = window->findChild<QComboBox*>();
        QStringList labels;
        for (int i = 0; i < span->count(); ++i) labels << span->itemText(i);
        QCOMPARE(labels, (QStringList{"1 min", "5 min", "30 min", "All"}));
        QVERIFY(!window->findChild<QPushButton*>("export")->isEnabled());  // nothing to export yet
    }

    void lineFollowsAppendedPointsAndBreaksAtGaps() {
        open();
        append({reading(0, 1.0), reading(200, 2.0)});
        QCOMPARE(shownPieces().size(), 1);
        QCOMPARE(shownPieces()[0], (QList<QPointF>{{wall_x(0), 1.0}, {wall_x(200), 2.0}}));

        append({reading(400, -3.0)});
        QCOMPARE(shownPieces()[0].last(), QPointF(wall_x(400), -3.0));
        auto* valueAxis = qobject_cast<QValueAxis*>(chart()->chart()->axes(Qt::Vertical).first());
        QVERIFY(valueAxis->min() <= -3.0 && valueAxis->max() >= 2.0);

        // The over-range point adds nothing to the line but ends the piece before it. The three
        // readings so far stay together, and the one at 800 ms begins a second piece.
        append({over_range(600), reading(800, 4.0)});
        QCOMPARE(shownPieces().size(), 2);
        QCOMPARE(shownPieces()[0].size(), 3);
        // A line with a single point has no length, so the pixel at its place is checked to show
        // that the reading is drawn at all.
        QCOMPARE(shownPieces()[1], (QList<QPointF>{{wall_x(800), 4.0}}));
        // A lone reading still shows.
        QCOMPARE(chart()->grab().toImage().pixelColor(pixelOf(wall_x(800), 4.0)), QColor(0x202020));

        // Nothing new: nothing drawn.
        QCOMPARE(repaintedBy([&] { window->refresh(); }), QList<QRectF>());
        // With no gap in between, the reading goes on in the second piece and does not begin a
        // third.
        append({reading(1000, 5.0)});
        QCOMPARE(shownPieces()[1].size(), 2);
    }

    // A reading more moves the end of the line; what lies before it stays as drawn.
    void aGrowingLineKeepsWhatItDrew() {
        open();
        for (int i = 0; i < 200; ++i) history->append(reading(i * 100, i % 7));
        window->refresh();
        QCOMPARE(shownPieces().size(), 1);
        const QList<QPointF> before = shownPieces()[0];
        QVERIFY(!repaintedBy([&] { append({reading(20'000, 3.0)}); }).isEmpty());
        const QList<QPointF> after = shownPieces()[0];
        QCOMPARE(after.last(), QPointF(wall_x(20'000), 3.0));
        // The last pixel column takes the new reading: its smallest and largest values may change.
        QCOMPARE(after.mid(0, before.size() - 2), before.mid(0, before.size() - 2));
    }

    // Only the end of the plot is painted again for a reading more; the screen
    // then shows what painting the whole window shows.
    void aReadingMoreRepaintsTheEndOfThePlotOnly() {
        open();
        // The time axis steps at 20 s: the new reading stays within it.
        for (int i = 0; i < 170; ++i) history->append(reading(i * 100, i % 7));
        // The capture comes just before the reading added later, so there is a mark close to the
        // part that is painted again when the images are compared.
        history->append(captured(reading(17'000, 3.0), Verdict::Ok));
        // The axes' labels take their room after a drawing, which moves the plot.
        QRectF plot;
        // Refreshes until the plot area stays the same from one drawing to the next, ten times at
        // most. The first pass runs in any case, as plot is still empty. A plot that moved later
        // would repaint everything and spoil the measurement.
        for (int drawing = 0; drawing < 10 && plot != chart()->chart()->plotArea(); ++drawing) {
            plot = chart()->chart()->plotArea();
            window->refresh();
            for (int settling = 0; settling < 3; ++settling) QApplication::processEvents();
        }
        QCOMPARE(chart()->chart()->plotArea(), plot);
        const QRect plotPixels = chart()->mapFromScene(plot).boundingRect();
        const int newX = pixelOf(wall_x(17'100), 2.0).x();
        QVERIFY(newX < plotPixels.right());

        // The scene's own report of changes would make it repaint whole items: the view's paints tell.
        PaintedRegion painted(*chart()->viewport());
        // Within the axis as it stands, so neither the time axis nor the values 0 to 6 call for a
        // new scale, which would repaint the whole plot.
        append({reading(17'100, 2.0)});
        for (int settling = 0; settling < 3; ++settling) QApplication::processEvents();
        const QRect repainted = painted.region.boundingRect();
        QVERIFY(!repainted.isEmpty());
        QVERIFY2(repainted.left() > plotPixels.center().x(), "the first half of the plot was repainted");
        // The repainted part has to begin left of the new reading, since the line leads to it from
        // the one before, and has to reach the reading itself.
        QVERIFY(repainted.left() < newX && repainted.right() >= newX);
        // The screen holds what the partial paint left, while grab paints the window afresh. Any
        // stale or missing pixel makes them differ. Both are brought to one format, so that the
        // way they are stored does not count.
        const QImage onScreen = window->screen()->grabWindow(window->winId()).toImage();
        QCOMPARE(onScreen.convertToFormat(QImage::Format_RGB32),
                 window->grab().toImage().convertToFormat(QImage::Format_RGB32));
    }

    void spanChoosesTheReadingsShown() {
        open();
        // Spans count back from the last reading at 2,000,000 ms. One minute reaches to 1,940,000
        // and takes two readings, five minutes to 1,700,000 and take three, thirty minutes to
        // 200,000 and take four; the reading at 0 is left for "All".
        append({reading(0, 1.0), reading(300'000, 2.0), reading(1'800'000, 3.0), reading(1'950'000, 4.0),
                reading(2'000'000, 5.0)});
        struct Case {
            const char* span;
            int values;
        };
        for (const Case& c : {Case{"1 min", 2}, Case{"5 min", 3}, Case{"30 min", 4}, Case{"All", 5}}) {
            chooseSpan(c.span);
            int shown = 0;
            for (const QList<QPointF>& piece : shownPieces()) shown += piece.size();
            QCOMPARE(shown, c.values);
            // The figures have to follow the chosen span together with the line, not the whole
            // history.
            QVERIFY(statistics("shownStatistics").startsWith("DC x1: " + QString::number(c.values) + " readings"));
        }
    }

    void limitLinesAppearAndDisappear() {
        open();
        append({reading(0, 20.0), reading(60'000, 30.0)});
        auto* minimum = series<QLineSeries>("minimumLimit");
        auto* maximum = series<QLineSeries>("maximumLimit");
        QVERIFY(!minimum->isVisible() && !maximum->isVisible());

        window->setLimits(std::pair(10.0, 50.0));
        QVERIFY(minimum->isVisible() && maximum->isVisible());
        // A limit line runs from the first reading shown to the last, at the height of the limit.
        QCOMPARE(minimum->points(), (QList<QPointF>{{wall_x(0), 10.0}, {wall_x(60'000), 10.0}}));
        QCOMPARE(maximum->points(), (QList<QPointF>{{wall_x(0), 50.0}, {wall_x(60'000), 50.0}}));
        auto* valueAxis = qobject_cast<QValueAxis*>(chart()->chart()->axes(Qt::Vertical).first());
        // The readings lie between 20 and 30, so the axis reaches 10 and 50 only if it takes in
        // the limits as well.
        QVERIFY(valueAxis->min() <= 10.0 && valueAxis->max() >= 50.0);

        window->setLimits(std::nullopt);
        QVERIFY(!minimum->isVisible() && !maximum->isVisible());
        QCOMPARE(minimum->count(), 0);
    }

    void captureMarksInTheVerdictsColours() {
        open();
        // Five points, four of them captured: one OK, two NG of which one is over range, and one
        // without a verdict. The plain reading at 0 must not get a mark.
        append({reading(0, 1.0), captured(reading(200, 5.0), Verdict::Ok), captured(reading(400, 7.0), Verdict::Ng),
                captured(over_range(600), Verdict::Ng), captured(reading(800, 2.0), Verdict::None)});
        auto* ok = series<QScatterSeries>("okCaptures");
        auto* ng = series<QScatterSeries>("ngCaptures");
        auto* unjudged = series<QScatterSeries>("unjudgedCaptures");
        QCOMPARE(ok->color(), QColor(0x0000FF));
        QCOMPARE(ng->color(), QColor(0xFF0000));
        QCOMPARE(chart()->captureMarks(Verdict::Ok), (QList<QPointF>{{wall_x(200), 5.0}}));
        const auto* valueAxis = qobject_cast<QValueAxis*>(chart()->chart()->axes(Qt::Vertical).first());
        // The over-range capture has no value: its mark sits on the top edge.
        QCOMPARE(chart()->captureMarks(Verdict::Ng), (QList<QPointF>{{wall_x(400), 7.0}, {wall_x(600), valueAxis->max()}}));
        QCOMPARE(chart()->captureMarks(Verdict::None), (QList<QPointF>{{wall_x(800), 2.0}}));
        // A scatter series' colour is its fill, so an unjudged capture is told from the others by
        // having none.
        QVERIFY(unjudged->color() == Qt::transparent);
    }

    // One band of colour per stretch in one mode, named where there is room:
    // names never run into each other, and the legend keys the colours.
    void modesAreBandsWithALegend() {
        open();
        // Five readings make four bands, because the two AC ranges count as one mode. A band lasts
        // until the first reading in the next mode: DC x10 from 200 to 400 ms, AC from 400 to
        // 30,000 ms.
        append({reading(0, 1.0), reading(200, 1.0, MODE_DC_X10), reading(400, 1.0, MODE_AC_X1),
                captured(reading(600, 1.0, MODE_AC_X10), Verdict::Ok), reading(30'000, 1.0, MODE_DC_X10)});
        const QList<ModeBand> bands = chart()->modeBands();
        QCOMPARE(bands.size(), 4);
        QCOMPARE(bands[0].name, QString("DC x1"));
        QCOMPARE(bands[1].fromX, wall_x(200));
        QCOMPARE(bands[1].toX, wall_x(400));
        QCOMPARE(bands[2].name, QString("AC"));
        QCOMPARE(bands[2].toX, wall_x(30'000));
        QCOMPARE(bands[3].name, QString("DC x10"));

        QStringList keys;
        // Hidden series and those without a label are passed over. DC x10 has two bands but a
        // single key.
        for (QLegendMarker* marker : chart()->chart()->legend()->markers())
            if (marker->series()->isVisible() && !marker->label().isEmpty()) keys << marker->label();
        QCOMPARE(keys, (QStringList{"Capture OK", "Capture NG", "Capture, not judged", "DC x1", "DC x10", "AC",
                                    "Reading"}));

        // Drawn: the AC band's colour fills its stretch; the narrow bands carry no name.
        const QImage image = chart()->grab().toImage();
        const QRectF area = chart()->chart()->plotArea();
        const qreal x = chart()->chart()->mapToPosition(QPointF(wall_x(15'000), 0), series<QLineSeries>("minimumLimit")).x();
        // Counts the pixels in the band's colour down one column at 15,000 ms, in the middle of
        // the AC stretch. Grid and reading line may cross the column, so more than half of its
        // height is enough.
        int inBand = 0;
        for (int y = qCeil(area.top()); y < area.bottom(); ++y) inBand += image.pixelColor(qRound(x), y) == QColor(0xEBDDF7);
        QVERIFY2(inBand > area.height() / 2, qPrintable(QString("%1 of the column in the band's colour").arg(inBand)));
    }

    void statisticsOfTheSpanPerModeAndOfTheRecording() {
        open();
        // Their mean is 5 and their squared distances from it add up to 32, so the sample SD is
        // sqrt(32 / 7) = 2.138. For the AC values 20 and 30 it is sqrt(50) = 7.071, the two ranges
        // taken together. The over-range point counts as a capture but not as a ninth reading.
        const double values[] = {2, 4, 4, 4, 5, 5, 7, 9};
        for (int i = 0; i < 8; ++i) history->append(reading(i * 200, values[i]));
        append({captured(over_range(1600), Verdict::Ng), reading(1800, 20.0, MODE_AC_X1),
                reading(2000, 30.0, MODE_AC_X10)});
        QCOMPARE(statistics("shownStatistics"),
                 QString("DC x1: 8 readings  min 2.00  max 9.00  mean 5.000  sample SD 2.138 mT\n"
                         "AC: 2 readings  min 20.00  max 30.00  mean 25.000  sample SD 7.071 mT\n"
                         "captures 1: OK 0, NG 1"));
        QVERIFY(!recordingRowShown());
        // Its context menu copies the figures.
        auto* shown = window->findChild<SteadyLabel*>("shownStatistics");
        QCOMPARE(shown->contextMenuPolicy(), Qt::ActionsContextMenu);
        QCOMPARE(shown->actions().size(), 1);
        // The action is triggered directly, without opening the menu, which would wait for the
        // user.
        shown->actions().first()->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), shown->text());

        RecordingFigures recording{"T0315A00.csv", 1, {}};
        // A single value has no sample SD, as the divisor n - 1 would be 0, so the expected text
        // leaves it out and says "sample" in the singular.
        recording.statistics.addValue(MODE_DC_X1, 5.0);
        window->setRecording(recording);
        QVERIFY(recordingRowShown());
        QCOMPARE(statistics("recordingStatistics"),
                 QString("T0315A00.csv: 1 sample stored in this file (dCount)\n"
                         "DC x1: 1 sample  min 5.00  max 5.00  mean 5.000 mT\ncaptures 0"));
        window->setRecording(std::nullopt);
        QVERIFY(!recordingRowShown());
    }

    // The wheel zooms the time axis about the pointer, Ctrl+wheel the values,
    // a drag pans; Home and a double click go back to the span.
    void wheelAndDragChangeTheSpanAndHomeRestoresIt() {
        open();
        for (int i = 0; i <= 600; ++i) history->append(reading(i * 100, i % 10));
        window->refresh();
        auto* timeAxis = qobject_cast<QDateTimeAxis*>(chart()->chart()->axes(Qt::Horizontal).first());
        auto* valueAxis = qobject_cast<QValueAxis*>(chart()->chart()->axes(Qt::Vertical).first());
        const auto span = [&] { return timeAxis->max().toMSecsSinceEpoch() - timeAxis->min().toMSecsSinceEpoch(); };
        const qint64 whole = span();
        const QPoint middle = chart()->mapFromScene(chart()->chart()->plotArea().center());
        const auto wheel = [&](int notches, Qt::KeyboardModifiers modifiers) {
            // Qt counts 120 units of angle for one notch of a usual wheel, so two notches send
            // 240. Negative notches turn the wheel the other way and zoom out.
            QWheelEvent event(middle, chart()->mapToGlobal(middle), {}, QPoint(0, notches * 120), Qt::NoButton,
                              modifiers, Qt::NoScrollPhase, false);
            QApplication::sendEvent(chart()->viewport(), &event);
        };
        wheel(2, Qt::NoModifier);
        // Each notch in leaves 0.8 of the span, so two leave 0.64: 60,000 ms would become 38,400.
        // Of the 601 readings about 384 are then in view, hence the range from 350 to 400 below.
        QCOMPARE(span(), qint64(std::llround(whole * 0.8 * 0.8)));
        // Split at the spaces, "DC x1: 384 readings" has the number as its third part, which has
        // the index 2.
        const int shownNow = statistics("shownStatistics").section(' ', 2, 2).toInt();
        QVERIFY2(shownNow > 350 && shownNow < 400, qPrintable(statistics("shownStatistics")));

        const qint64 before = timeAxis->min().toMSecsSinceEpoch();
        QTest::mousePress(chart()->viewport(), Qt::LeftButton, {}, middle);
        QTest::mouseMove(chart()->viewport(), middle + QPoint(100, 0));
        QTest::mouseRelease(chart()->viewport(), Qt::LeftButton, {}, middle + QPoint(100, 0));
        QVERIFY2(timeAxis->min().toMSecsSinceEpoch() < before - 1000, "dragged right: earlier times");
        // A drag moves both ends of the axis alike, so the zoomed span has to come out unchanged.
        QCOMPARE(span(), qint64(std::llround(whole * 0.8 * 0.8)));

        const double valuesBefore = valueAxis->max() - valueAxis->min();
        wheel(1, Qt::ControlModifier);
        QVERIFY(std::abs((valueAxis->max() - valueAxis->min()) - valuesBefore * 0.8) < 1e-9);

        QTest::keyClick(window.get(), Qt::Key_Home);
        QCOMPARE(span(), whole);
        // Home has to undo the zoom of the values as well as that of the time. The values repeat
        // from 0 to 9 every second, so the zoomed span had the same range of values as the whole
        // one.
        QCOMPARE(valueAxis->max() - valueAxis->min(), valuesBefore);
        wheel(-3, Qt::NoModifier);
        QVERIFY(span() > whole);
        QTest::mouseDClick(chart()->viewport(), Qt::LeftButton, {}, middle);
        QCOMPARE(span(), whole);
    }

    void hoveringAPointShowsItsReadout() {
        open();
        append({reading(0, 1.5), captured(reading(30'000, 12.34, MODE_DC_X10), Verdict::Ng), over_range(45'000),
                reading(60'000, 3.0)});
        const auto hover = [&](int64_t steadyMs, qreal value) {
            const QPointF at = chart()->chart()->mapToPosition(QPointF(wall_x(steadyMs), value), series<QLineSeries>("minimumLimit"));
            // The pointer is put three pixels beside the point, so the readout has to find a point
            // nearby and not just one exactly under it.
            const QPointF to = chart()->mapFromScene(at) + QPointF(3, 0);
            QMouseEvent move(QEvent::MouseMove, to, chart()->viewport()->mapToGlobal(to), Qt::NoButton, Qt::NoButton,
                             Qt::NoModifier);
            QApplication::sendEvent(chart()->viewport(), &move);
            return window->findChild<SteadyLabel*>("hoverReadout")->text();
        };
        // On the clock of the time axis: the system's.
        const auto clock = [](int64_t steadyMs) {
            return QDateTime::fromMSecsSinceEpoch(kTrendWallStartMs + steadyMs).toString("yyyy-MM-dd hh:mm:ss.zzz");
        };
        QCOMPARE(hover(30'000, 12.34), clock(30'000) + "  12.34 mT  DC x10  capture  NG");
        // An over-range point has no value and so no height of its own; 5.0 is just a place above
        // its time. It is found there, and the readout says "over range" in place of a number.
        QCOMPARE(hover(45'000, 5.0), clock(45'000) + "  over range  DC x1");
        // Two points were hovered in turn, and one is marked: the mark moves on and does not pile
        // up.
        QCOMPARE(series<QScatterSeries>("hoveredPoint")->count(), 1);
    }

    // One spike of 2,600 mT would flatten the band of the rest: the fit leaves it out.
    void fitValuesLeavesOutIsolatedSpikes() {
        open();
        // The readings run from 10 to 49 over and over, with the one spike at 30 s. The over-range
        // point after them has no value, and the fit has to cope with that too.
        for (int i = 0; i < 600; ++i) history->append(i == 300 ? reading(i * 100, 2600.0) : reading(i * 100, 10 + i % 40));
        history->append(over_range(60'100));
        window->refresh();
        auto* valueAxis = qobject_cast<QValueAxis*>(chart()->chart()->axes(Qt::Vertical).first());
        QVERIFY(valueAxis->max() >= 2600.0);
        window->findChild<QCheckBox*>("fitValues")->setChecked(true);
        // The fitted axis still has to hold the whole band from 10 to 49, with a margin up to 60
        // at most. Clearing the box below brings the spike back.
        QVERIFY2(valueAxis->min() <= 10.0 && valueAxis->max() >= 49.0 && valueAxis->max() <= 60.0,
                 qPrintable(QString("%1 to %2").arg(valueAxis->min()).arg(valueAxis->max())));
        window->findChild<QCheckBox*>("fitValues")->setChecked(false);
        QVERIFY(valueAxis->max() >= 2600.0);
    }

    void exportRoundTripsThroughTheDataFolder() {
        open();
        // A plain reading, a negative one, one without a value and one in AC, so that each kind of
        // field in the table is written at least once.
        const TrendPoint points[] = {reading(0, 12.3), captured(reading(200, -4.56, MODE_DC_X10), Verdict::Ok),
                                     over_range(400), captured(reading(600, 236.8, MODE_AC_X1), Verdict::Ng)};
        for (const TrendPoint& point : points) history->append(point);
        window->refresh();
        const QString folder = dir->filePath("VX-350lab");
        QString offeredFolder, offeredName;
        when_modal([&](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            QVERIFY(dialog);
            offeredFolder = dialog->directory().absolutePath();
            offeredName = dialog->findChild<QLineEdit*>("fileNameEdit")->text();
            static_cast<QDialog*>(dialog)->accept();
        });
        window->findChild<QPushButton*>("export")->click();
        QCOMPARE(offeredFolder, QFileInfo(folder).absoluteFilePath());
        // The name comes from the time of the first reading in the given zone, 15 December 2026 at
        // 09:05:07.
        QCOMPARE(offeredName, QString("trend-261215-0905-07.csv"));
        // The export has made the folder and left nothing in it but the file itself, not even a
        // hidden temporary one.
        QCOMPARE(entries(folder), QStringList{offeredName});

        const QStringList lines = text_of(folder + "/" + offeredName).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines[0], QString(kHeader));
        for (int i = 0; i < 4; ++i) {
            const QStringList fields = lines[i + 1].split(',');
            QCOMPARE(fields.size(), 7);
            // An over-range point leaves its value field empty and sets over_range to 1, so it
            // cannot be taken for a reading of 0.
            if (points[i].isGap()) QVERIFY(fields[2].isEmpty());
            else QCOMPARE(fields[2].toDouble(), points[i].value);
            QCOMPARE(fields[4], QString(points[i].overRange ? "1" : "0"));
            QCOMPARE(fields[5], QString(points[i].capture ? "1" : "0"));
        }
        // The first point is at 07.123 s, so the one 200 ms later is at 07.323. The time carries
        // the zone's offset of one hour, and the seconds since the first point have three
        // decimals.
        QCOMPARE(lines[2], QString("2026-12-15T09:05:07.323+01:00,0.200,-4.56,DC x10,0,1,OK"));
    }

    void existingFileIsNotReplacedWithoutAsking() {
        QVERIFY(QDir(dir->path()).mkpath("VX-350lab"));
        // The very name the export will offer for a first reading at 0, so accepting the dialog
        // unchanged runs into this file.
        const QString existing = dir->filePath("VX-350lab/trend-261215-0905-07.csv");
        QFile file(existing);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("kept\n");
        file.close();
        open();
        append({reading(0, 1.0)});
        bool asked = false;
        when_modal([&](QWidget*) {
            // Armed before the dialog is accepted, because accept opens the question and waits for
            // its answer; the line after it would come too late.
            when_modal([&](QWidget* w) {
                auto* question = qobject_cast<QMessageBox*>(w);
                QVERIFY(question);
                asked = true;
                question->button(QMessageBox::No)->click();
            });
            static_cast<QDialog*>(QApplication::activeModalWidget())->accept();
        });
        window->findChild<QPushButton*>("export")->click();
        QVERIFY(asked);
        QCOMPARE(text_of(existing), QString("kept\n"));
    }

    void exportThatCannotBeWrittenSaysWhyAndLeavesNoFile() {
        // A folder inside a file: not even root can write there.
        const QString blocker = dir->filePath("blocker");
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a folder\n");
        file.close();
        // The data folder cannot be made here, since its parent is a plain file.
        open(blocker + "/VX-350lab");
        append({reading(0, 1.0)});
        QString title, message;
        when_modal([&](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            QVERIFY(dialog);
            when_modal([&](QWidget* box) {
                auto* error = qobject_cast<QMessageBox*>(box);
                QVERIFY(error);
                title = error->windowTitle(), message = error->text();
                QCOMPARE(error->buttons().size(), 1);
                error->buttons().first()->click();
            });
            // A full path is typed, so the file would go into the blocker whatever folder the
            // dialog shows.
            type_name(dialog, blocker + "/trend.csv");
            static_cast<QDialog*>(dialog)->accept();
        });
        window->findChild<QPushButton*>("export")->click();
        QCOMPARE(title, QString("File error"));
        // The message names the path and the step that failed, and ends with the system's own
        // words for a path that leads through a plain file.
        QCOMPARE(message, "The trend was not saved to " + blocker + "/trend.csv.\n"
                          "Cannot create a temporary file: Not a directory");
        // Neither a folder nor a temporary file was left behind, and the next check shows that the
        // blocker itself was not written to.
        QCOMPARE(entries(dir->path()), QStringList{"blocker"});
        QCOMPARE(text_of(blocker), QString("not a folder\n"));
    }
};

}  // namespace vx

QTEST_MAIN(vx::TrendWindowTest)
#include "trend_window_test.moc"
