// The trend of the running monitor, offscreen: the real windows and session
// with the simulated meter in the same process, time moved on tick by tick.
#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScatterSeries>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <memory>

#include "posix/posix_data_files.h"
#include "desktop/monitor_ui.h"
#include "desktop/numeric_field.h"
#include "desktop/trend_chart.h"
#include "desktop/steady_label.h"
#include "desktop/trend_window.h"
#include "link/frame.h"
#include "session/session.h"
#include "window/window_presenter.h"
#include "window/window_run.h"
#include "tests/support/fakes.h"
#include "tests/support/fixed_time_zone.h"
#include "tests/support/manual_trend_clock.h"
#include "tests/support/modal_dialogs.h"
#include "tests/support/simulated_port.h"
#include "trend/trend_statistics.h"
#include "window/colours.h"

namespace vx {
namespace {

using sim::SimOptions;

// The step of simulated time. The meter's clock and the trend's clock both move by it before a
// tick is sent, which makes ten ticks to the second.
constexpr int64_t kTickMs = 100;
constexpr int kCentralEurope = 3600;

// The meter's counter reads 1, 2, 3, ... counts: 0.1 mT steps in DC x1.
SimOptions counting_meter() {
    SimOptions options;
    options.counter = true;
    return options;
}

// With a constant field a verdict depends on the limits alone, not on which reading a capture
// happens to fall on.
SimOptions fixed_meter(double milliTesla) {
    SimOptions options;
    options.fixedMilliTesla = milliTesla;
    return options;
}

// The monitor's windows and session on the simulated meter, with the
// trend's clock moved along with the meter's.
class LiveTrend {
public:
    // The members are built in the order of their declaration, whatever the order here: the port,
    // clocks and files first, then the windows, the session and the presenter that use them. The
    // body runs last, when both the session and the windows exist to be joined.
    explicit LiveTrend(const SimOptions& options, const QString& dataFolder)
        : port_(options), files_(dataFolder.toStdString()) {
        session->addObserver(ui.observer());
    }
    // Runs before any member is destroyed, so the windows are discarded while the session, the
    // files and the clocks they work with are still there.
    ~LiveTrend() { ui.discardWindow(); }

    // The start of run_window without its event loop: the test runs its own.
    void show() {
        // The timer is switched off before the window is shown, so real time adds no ticks to
        // those sent by run, and a test can count on how much simulated time has passed.
        presenter.start();
        // The ticks come from the test.
        ui.setAttribute(TICK_TIMER, ATTR_ENABLED, 0);
        ui.showWindow();
    }

    // Moves in whole ticks and rounds up: run(250) makes three, at t = 0, 100 and 200. Both clocks
    // are moved before the tick is sent, so the presenter finds the meter's new data and the
    // trend's matching time together.
    void run(int64_t ms) {
        for (int64_t t = 0; t < ms; t += kTickMs) {
            port_.advance(kTickMs);
            trendClock_.advance(kTickMs);
            presenter.controlEvent(TICK_TIMER, EVENT_TIMER_TICK, 0, 0);
        }
    }
    void click(int control) { static_cast<QAbstractButton*>(ui.widget(control))->click(); }
    // The control has to be a NumericField, as the cast is not checked. onCommit is called by hand
    // in place of the user finishing the entry, after the value is set so that it finds the new
    // one.
    void enter(int control, double value) {
        auto* field = dynamic_cast<NumericField*>(ui.widget(control));
        field->setValue(value);
        field->onCommit();
    }
    void capture() { QTest::keyClick(ui.window(), Qt::Key_F9); }
    // MODE pressed on the meter itself, while the window's key is locked by a run.
    void pressModeOnTheMeter() {
        // The check byte is worked out over the two bytes before it, so it comes last. The frame
        // goes straight to the port, past the session, which can then learn of the new mode only
        // from what the meter sends.
        uint8_t frame[kCommandFrameLength] = {kStartByte, CMD_MODE, 0};
        frame[2] = check_byte(frame, 2);
        port_.write(frame, kCommandFrameLength);
    }
    // As the user does: Ctrl+T on the meter's window, in front.
    void openTrend() {
        // A shortcut fires in the active window, so the key is pressed once the activation has
        // been confirmed and not merely requested.
        ui.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(ui.window()));
        QTest::keyClick(ui.window(), Qt::Key_T, Qt::ControlModifier);
    }

    // Null until the trend is opened for the first time; a closed trend is hidden and still
    // returned. The helpers below use the pointer unchecked, so they need openTrend before them.
    TrendWindow* trend() { return ui.trend().window(); }
    TrendChart* chart() { return trend()->findChild<TrendChart*>(); }
    template <class Series>
    Series* series(const char* name) {
        // Gives null when no series has the name, and also when the one that has it is of another
        // type than asked for.
        for (QAbstractSeries* s : chart()->chart()->series())
            if (s->objectName() == name) return qobject_cast<Series*>(s);
        return nullptr;
    }
    // The points of the reading line in turn, piece after piece.
    QList<QPointF> linePoints() {
        // Joining the pieces drops the breaks between them. That makes the result comparable with
        // history_points, which leaves the gaps out too.
        QList<QPointF> points;
        for (const QList<QPointF>& piece : chart()->linePieces()) points += piece;
        return points;
    }
    QString statistics(const char* row) { return trend()->findChild<SteadyLabel*>(row)->text(); }
    const TrendHistory& history() const { return ui.trendHistory(); }

private:
    test::SimulatedPort port_;
    test::ManualTrendClock trendClock_;
    test::FixedTimeZone zone_{kCentralEurope};
    PosixDataFiles files_;
    test::FixedClock clock_;
    test::FakeLauncher launcher_;

public:
    // These are public for the tests, yet have to stay below the private members: they are given
    // references to them. The presenter comes last because it refers to both the session and the
    // windows. Destruction goes the other way round, so each goes before what it refers to.
    MonitorUi ui{QStringList{VX_SOURCE_DIR "/icon"}, files_, trendClock_, zone_, launcher_};

    std::unique_ptr<Session> session = std::make_unique<Session>(SessionServices{port_, clock_, files_});
    WindowPresenter presenter{*session, ui, files_, launcher_};
};

// The line as it should be drawn: wall time across, the value up, and nothing for a gap, since a
// gap has no value to draw.
QList<QPointF> history_points(const TrendHistory& history) {
    QList<QPointF> points;
    for (size_t i = 0; i < history.size(); ++i)
        if (!history[i].isGap()) points.append({qreal(history[i].wallMs), history[i].value});
    return points;
}

// Each value the one before it and 0.1 mT: no reading of the counter lost or repeated.
bool counts_on_by_one_tenth(const TrendHistory& history) {
    // The difference is rounded because tenths are not exact in binary: 0.3 - 0.2 gives slightly
    // less than 0.1, times ten and rounded 1. A lost reading gives 2 and a repeated one 0. Fewer
    // than two readings prove nothing and count as a failure.
    for (size_t i = 1; i < history.size(); ++i)
        if (std::lround((history[i].value - history[i - 1].value) * 10) != 1) return false;
    return history.size() > 1;
}

}  // namespace

// Most tests go the same way: start builds and shows a monitor, openTrend opens the trend, run
// moves simulated time on, and the drawn line or figures are compared with the history. Their
// lengths of time are mostly whole seconds, because an open trend is drawn once a second and lags
// behind the history in between.
class TrendLiveTest : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<LiveTrend> monitor;

    // The history is not empty when this returns, as readings may have come in during the first
    // second. Tests therefore compare with the history itself and not with the time they ran.
    void start(const SimOptions& options) {
        monitor = std::make_unique<LiveTrend>(options, dir->filePath("VX-350lab"));
        monitor->show();
        QVERIFY(QTest::qWaitForWindowExposed(monitor->ui.window()));
        monitor->run(1000);  // the meter's first status report makes it ready
    }

private slots:
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
    }
    // The monitor goes before init replaces the temporary folder, which holds its data files.
    void cleanup() { monitor.reset(); }

    void opensWithCtrlTAndWithADoubleClickOnTheReading() {
        start(fixed_meter(123.4));
        QWidget* reading = monitor->ui.widget(DISPLAY_READING);
        QCOMPARE(reading->toolTip().split('\n').last(), QString("Double-click or Ctrl+T: trend view"));
        QVERIFY(!monitor->trend());

        monitor->openTrend();
        QVERIFY(monitor->trend() && monitor->trend()->isVisible());
        QCOMPARE(monitor->trend()->windowTitle(), QString("Trend"));
        QVERIFY(QTest::qWaitForWindowExposed(monitor->trend()));

        // Closing hides the window and keeps the object, so the double click after it has to show
        // the same trend again.
        monitor->trend()->close();
        QVERIFY(!monitor->trend()->isVisible());
        QTest::mouseDClick(reading, Qt::LeftButton);
        QVERIFY(monitor->trend()->isVisible());

        // The meter's window is as it was: its client area and its controls.
        QCOMPARE(monitor->ui.window()->size(), QSize(512, 384));
    }

    // The viewer is attached to a bare label here, so that the label can have a tooltip
    // beforehand. It is set before attach, which adds its hint as a second line to the text it
    // finds.
    void theHintGoesUnderATooltipTheReadingHasOfItsOwn() {
        test::ManualTrendClock clock;
        TrendHistory history(8);
        TrendFeed feed(history, clock);
        PosixDataFiles files(dir->path().toStdString());
        test::FixedTimeZone zone(kCentralEurope);
        test::FakeLauncher launcher;
        TrendViewer viewer(feed, files, zone, launcher);
        QWidget meterWindow;
        auto* reading = new QLabel(&meterWindow);
        reading->setToolTip("The reading");
        viewer.attach(meterWindow, *reading);
        QCOMPARE(reading->toolTip(), QString("The reading\nDouble-click or Ctrl+T: trend view"));
    }

    void lineFollowsEveryReadingAndMarksTheModeChange() {
        start(counting_meter());
        monitor->openTrend();
        monitor->run(3000);
        const TrendHistory& history = monitor->history();
        QVERIFY2(counts_on_by_one_tenth(history), "a reading lost or repeated");
        QVERIFY(history.size() >= 25);  // ten readings a second
        // Four seconds have passed since the monitor was shown, and the last tick completes a
        // second with a drawing, so the line has to hold a point for each reading and none is
        // still waiting.
        QCOMPARE(monitor->linePoints(), history_points(history));

        const QString shown = monitor->ui.widget(DISPLAY_READING)->property("text").toString();
        // The display shows one decimal in DC x1, so the value from the history is written the
        // same way before the two are compared.
        QCOMPARE(QString::number(history.latest().value, 'f', 1), shown);
        monitor->run(1000);
        QCOMPARE(monitor->linePoints(), history_points(history));
        QCOMPARE(monitor->linePoints().last().y(), history.latest().value);

        monitor->click(SW_MODE);
        monitor->run(2000);
        QCOMPARE(history.latest().mode, MODE_DC_X10);
        const QList<ModeBand> bands = monitor->chart()->modeBands();
        // The change of mode ends the first band and begins a second one. The history is held by
        // reference, so it has the new readings without being fetched again.
        QCOMPARE(bands.size(), 2);
        QCOMPARE(bands[1].name, QString("DC x10"));
        QCOMPARE(monitor->linePoints(), history_points(history));
    }

    void statisticsMatchAHandComputation() {
        start(counting_meter());
        monitor->openTrend();
        monitor->run(4000);
        const TrendHistory& history = monitor->history();
        QVERIFY(counts_on_by_one_tenth(history));

        // n readings a, a + 0.1, ... : the mean halfway, the spread that of
        // 1..n times 0.1 mT, sqrt(n (n + 1) / 12) / 10 with n - 1 in the divisor.
        const double first = history[0].value;
        // With 40 readings from 0.1 mT on, for example, the maximum is 0.1 + 39 * 0.1 = 4.00, the
        // mean 0.1 + 39 * 0.05 = 2.050 and the sample SD sqrt(40 * 41 / 12) / 10 = 1.169.
        const double n = static_cast<double>(history.size());
        const QString byHand = QString("DC x1: %1 readings  min %2  max %3  mean %4  sample SD %5 mT\ncaptures 0")
                                   .arg(history.size())
                                   .arg(first, 0, 'f', 2)
                                   .arg(first + (n - 1) * 0.1, 0, 'f', 2)
                                   .arg(first + (n - 1) * 0.05, 0, 'f', 3)
                                   .arg(std::sqrt(n * (n + 1) / 12.0) / 10, 0, 'f', 3);
        QCOMPARE(monitor->statistics("shownStatistics"), byHand);
    }

    // The recording row counts what dCount counts: samples stored in the current file.
    void theRecordingFigureIsTheDataCount() {
        start(counting_meter());
        monitor->openTrend();
        // The cycle is set before recording begins. At 0.5 s the 3000 ms below make about six
        // samples, so asking for five leaves room for the start.
        monitor->enter(NUM_RECORD_CYCLE, 0.5);
        monitor->click(SW_RECORD);
        const auto dCount = [this] { return monitor->ui.widget(DISPLAY_DATA_COUNT)->property("text").toString(); };
        // As drawn: the figures follow the samples at the trend's next drawing.
        const auto recording = [this] {
            monitor->ui.trend().open();
            return monitor->statistics("recordingStatistics");
        };
        monitor->run(3000);
        // isVisibleTo asks whether the row itself is hidden within the trend, whatever the state
        // of the window around it.
        QVERIFY(monitor->trend()->findChild<SteadyLabel*>("recordingStatistics")->isVisibleTo(monitor->trend()));
        // The row begins with the file name and a colon, so the part before the first colon is the
        // name: "T0315A00.csv: 6 samples" gives "T0315A00.csv".
        const QString firstFile = recording().section(':', 0, 0);
        QVERIFY2(dCount().toInt() >= 5, qPrintable(dCount()));
        // No tick runs between the calls that make up this check, so both counts belong to the
        // same moment. The text is compared as far as "min", since what follows depends on the
        // values.
        QVERIFY2(recording().startsWith(firstFile + ": " + dCount() + " samples stored in this file (dCount)\nDC x1: " +
                                        dCount() + " samples  min "),
                 qPrintable(recording() + " / dCount " + dCount()));

        // A mode changed on the meter goes on in a new file, counted from 1 again.
        monitor->pressModeOnTheMeter();
        monitor->run(2000);
        QCOMPARE(monitor->history().latest().mode, MODE_DC_X10);
        const QString secondFile = recording().section(':', 0, 0);
        QVERIFY(secondFile != firstFile);
        // At least two, also because the text expected below says "samples", and a single one is
        // written "1 sample".
        QVERIFY2(dCount().toInt() >= 2, qPrintable(dCount()));
        QVERIFY2(recording().startsWith(secondFile + ": " + dCount() + " samples stored in this file (dCount)\nDC x10: "),
                 qPrintable(recording() + " / dCount " + dCount()));

        monitor->click(SW_RECORD);
        monitor->run(100);
        QVERIFY(!monitor->trend()->findChild<SteadyLabel*>("recordingStatistics")->isVisibleTo(monitor->trend()));
    }

    // The field stays at 87.5 mT and the limits move around it. Between 10 and 50 the first
    // capture is too high and gives NG; between 80 and 100 the second is within and gives OK.
    void limitsAndCapturesInTheVerdictsColours() {
        start(fixed_meter(87.5));
        monitor->openTrend();
        auto* minimum = monitor->series<QLineSeries>("minimumLimit");
        auto* maximum = monitor->series<QLineSeries>("maximumLimit");
        monitor->click(CHECK_JUDGMENT);
        monitor->enter(NUM_MIN, 10);
        monitor->enter(NUM_MAX, 50);
        monitor->click(SW_TRIGGER);
        monitor->run(500);
        QVERIFY(minimum->isVisible() && maximum->isVisible());
        QCOMPARE(minimum->pen().color(), QColor(kGreen));
        QCOMPARE(minimum->points().first().y(), 10.0);
        QCOMPARE(maximum->points().first().y(), 50.0);

        monitor->capture();
        // Gives the first capture time to be taken and judged by the limits 10 to 50 before they
        // are changed.
        monitor->run(200);
        // Until the next line the minimum of 80 stands above the old maximum of 50. No tick runs
        // in between, so no reading is judged by that pair.
        monitor->enter(NUM_MIN, 80);
        monitor->enter(NUM_MAX, 100);
        monitor->capture();
        monitor->run(200);
        QCOMPARE(minimum->points().first().y(), 80.0);
        QCOMPARE(maximum->points().first().y(), 100.0);

        auto* ok = monitor->series<QScatterSeries>("okCaptures");
        auto* ng = monitor->series<QScatterSeries>("ngCaptures");
        QCOMPARE(ok->color(), QColor(kBlue));
        QCOMPARE(ng->color(), QColor(kRed));
        const QList<QPointF> okMarks = monitor->chart()->captureMarks(Verdict::Ok);
        const QList<QPointF> ngMarks = monitor->chart()->captureMarks(Verdict::Ng);
        QCOMPARE(ngMarks.size(), 1);
        QCOMPARE(okMarks.size(), 1);
        QCOMPARE(ngMarks[0].y(), 87.5);
        QCOMPARE(okMarks[0].y(), 87.5);
        // NG was captured before OK, so its mark has to lie further left. This would fail if the
        // two marks were given to the wrong verdicts.
        QVERIFY(ngMarks[0].x() < okMarks[0].x());
        // Takes what follows the word "captures", so "captures 2: OK 1, NG 1" leaves " 2: OK 1, NG
        // 1" and the figures of the readings do not matter.
        QCOMPARE(monitor->statistics("shownStatistics").section("captures", 1), QString(" 2: OK 1, NG 1"));

        monitor->click(CHECK_JUDGMENT);
        monitor->run(100);
        QVERIFY(!minimum->isVisible() && !maximum->isVisible());
    }

    // The readings are taken before the trend is opened, so the export has to cover what was
    // collected without a window. No tick runs while the dialog is open, and the history compared
    // afterwards is the one that was exported.
    void exportRoundTrips() {
        start(counting_meter());
        monitor->run(3000);
        monitor->openTrend();
        const QString folder = dir->filePath("VX-350lab");
        QString saved;
        test::when_modal([&](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            QVERIFY(dialog);
            // The offered name is kept as it is and joined to the data folder. If the dialog stood
            // in another folder, opening the file below would fail.
            saved = folder + "/" + dialog->findChild<QLineEdit*>("fileNameEdit")->text();
            static_cast<QDialog*>(dialog)->accept();
        });
        monitor->trend()->findChild<QPushButton*>("export")->click();

        QFile file(saved);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(saved));
        const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
        const TrendHistory& history = monitor->history();
        QCOMPARE(size_t(lines.size()), history.size() + 1);
        QCOMPARE(lines[0], QString("time,seconds,value_mT,mode,over_range,capture,verdict"));
        for (size_t i = 0; i < history.size(); ++i) {
            const QStringList fields = lines[int(i) + 1].split(',');
            QCOMPARE(fields[2].toDouble(), history[i].value);
            // Seconds count from the first reading in the history, on the steady clock: a point
            // 100 ms after the first has 0.1 here, and the first itself has 0.
            QCOMPARE(fields[1].toDouble(), (history[i].steadyMs - history[0].steadyMs) / 1000.0);
            QCOMPARE(fields[3], QString("DC x1"));
        }
    }

    // Each row runs the test once, with its own init and cleanup. The column's name has to match
    // the one in QFETCH.
    void theTrendWindowGoesWithTheProgram_data() {
        QTest::addColumn<bool>("linkFails");
        QTest::newRow("the meter falls silent, then the window is closed") << true;
        QTest::newRow("the meter's window is closed") << false;
    }
    // A lost link leaves the trend open, its history ending in a gap; the
    // trend goes when the meter's window is closed.
    void theTrendWindowGoesWithTheProgram() {
        QFETCH(bool, linkFails);
        // Built without start, because run_window starts the presenter and shows the window
        // itself. The tick timer is therefore left on, and after the first 1500 ms the test runs
        // in real time.
        monitor = std::make_unique<LiveTrend>(fixed_meter(1.0), dir->filePath("VX-350lab"));
        // Becomes null when the window is destroyed. That is how the check at the end tells a
        // deleted trend from one that is merely hidden.
        QPointer<TrendWindow> trend;
        bool openWithAGapAfterTheLoss = false;
        // A second and a half of readings, then the port is never moved on: the
        // link fails after about a second of silence.
        QTimer::singleShot(0, [&] {
            // Queued before run_window and called from its event loop, when the windows are up.
            // The locals it refers to stay alive, since run_window does not return before the
            // window is closed.
            monitor->run(1500);
            monitor->openTrend();
            trend = monitor->trend();
            if (!linkFails) QTimer::singleShot(200, [&] { monitor->ui.window()->close(); });
        });
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            // Looks again every 20 ms until the loss has been reported. In the row without a
            // failing link it returns here each time, so the flag keeps its false.
            if (!linkFails || monitor->session->linkLoss().empty() || !trend) return;
            const TrendHistory& history = monitor->history();
            openWithAGapAfterTheLoss = trend->isVisible() && !history.empty() && history.latest().isGap();
            // Stopped before the window is closed, so that it does not fire again and look at a
            // trend that is being taken down.
            watch.stop();
            monitor->ui.window()->close();
        });
        watch.start(20);
        struct FoundPort : PortFinder {
            bool findMeterPort(std::string& device) override {
                device = "simulated";
                return true;
            }
        } finder;

        QCOMPARE(run_window(*monitor->session, monitor->presenter, monitor->ui, finder), 0);
        QVERIFY(trend.isNull());
        // With a failing link the trend must have been seen open with a gap at its end, so true is
        // expected; in the other row the flag stays false, as linkFails is.
        QCOMPARE(openWithAGapAfterTheLoss, linkFails);
    }

    // The counter adds readings all the time, so a drawing changes the figures, and a changed text
    // counts as one drawing. Thirty ticks of 100 ms are three seconds and give three. The drawing
    // made on opening is not counted, as the text is read after it.
    void anOpenTrendIsDrawnOnceASecond() {
        start(counting_meter());
        monitor->openTrend();
        int drawings = 0;
        QString shown = monitor->statistics("shownStatistics");
        for (int tick = 0; tick < 30; ++tick) {
            monitor->run(kTickMs);
            drawings += monitor->statistics("shownStatistics") != shown;
            shown = monitor->statistics("shownStatistics");
        }
        QCOMPARE(drawings, 3);
        // Holds because the last of the thirty ticks falls on a drawing; one tick later the line
        // could be a reading behind.
        QCOMPARE(monitor->linePoints(), history_points(monitor->history()));
    }

    void aClosedTrendIsNotDrawnButKeepsItsPoints() {
        start(counting_meter());
        monitor->openTrend();
        monitor->run(1000);
        monitor->trend()->close();
        // The closed window still exists, so its line can be read and compared later with what it
        // was.
        const QList<QPointF> drawn = monitor->linePoints();
        const size_t kept = monitor->history().size();
        monitor->run(2000);
        QCOMPARE(monitor->linePoints(), drawn);
        // Two seconds are twenty ticks; fifteen readings leave some room. They show that the
        // history goes on while the drawing rests.
        QVERIFY(monitor->history().size() >= kept + 15);

        // No tick follows the opening, so the window has to catch up with the history as it opens
        // and not at the next second.
        monitor->openTrend();
        QCOMPARE(monitor->linePoints(), history_points(monitor->history()));
    }
};

}  // namespace vx

QTEST_MAIN(vx::TrendLiveTest)
#include "trend_live_test.moc"
