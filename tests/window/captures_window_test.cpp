// The Captures window on the real Qt Charts, offscreen: fed captures as the
// session tells them, it draws the I-MR chart of the judged quantity with the
// points that break a rule, tells a broken rule and a part seen again, groups
// by lot and limits, and lets a scanner's Enter capture.
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QScatterSeries>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <cmath>

#include "desktop/captures_viewer.h"
#include "desktop/captures_window.h"
#include "desktop/quality_charts.h"
#include "posix/posix_data_files.h"
#include "tests/support/judged_record.h"

namespace vx {
namespace {

using test::judged_record;

// Breaks each of the four rules; the points that break one, 1-based.
const double kSeries[] = {20.0, 20.4, 19.7, 20.2, 19.9, 20.1, 19.8, 20.3, 20.0, 20.2, 23.0, 20.1, 21.6, 21.7,
                          21.0, 21.1, 20.2, 21.0, 21.1, 19.9, 19.8, 19.7, 19.9, 19.6, 19.8, 19.9, 19.7};
// Worked from the final mean 20.359 and a sigma of 0.535: point 11 (23.0) lies beyond 3 sigma;
// points 3 to 10 and 20 to 27 are runs of eight below the mean, marked at their last point; 13 and
// 14 each have a second value above 2 sigma (21.43) within three points; 15, 16, 18 and 19 close a
// window of five with four values above 1 sigma (20.89), and 25 does so below (19.82). Changing
// any value shifts mean and sigma, and with them these marks.
const int kMarked[] = {10, 11, 13, 14, 15, 16, 18, 19, 25, 27};

Judgment limits(float lower, float upper, bool byPolarity) {
    Judgment j;
    j.on = true;
    j.byPolarity = byPolarity;
    j.minimum = lower;
    j.maximum = upper;
    return j;
}

// Counts are tenths in MODE_DC_X1, so 231 is told as 23.1. Captures share one default time, so a
// test that is about the day passes its own.
void tell(CapturesViewer& viewer, int32_t counts, const Judgment& j, const std::string& part = "",
          LocalTime time = {2026, 12, 18, 10, 27, 41, 123, 3600}) {
    ResultRecord record = judged_record(ShownReading{counts, MODE_DC_X1, false}, j);
    record.part = part;
    record.time = time;
    viewer.captureJudged(record);
}

// Picks a series by its display name in the chart view with the given object name; null when the
// chart has no such series, which the callers check before use.
QAbstractSeries* series_named(CapturesWindow* window, const char* chart, const QString& name) {
    for (QAbstractSeries* s : window->findChild<QChartView*>(chart)->chart()->series())
        if (s->name() == name) return s;
    return nullptr;
}

// isVisible is false while the window itself is hidden, so an empty result means no notice only
// once the viewer is open.
QString notice_of(CapturesWindow* window) {
    auto* label = window->findChild<QLabel*>("captureNotice");
    return label->isVisible() ? label->text() : QString();
}

}  // namespace

class CapturesWindowTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void theIndividualsChartMarksThePointsThatBreakARule() {
        PosixDataFiles files(dir.path().toStdString());
        CapturesViewer viewer(files);
        viewer.open();
        CapturesWindow* window = viewer.window();
        // S poles judged by magnitude: the chart is of the magnitudes, as judged.
        const Judgment j = limits(15.0f, 25.0f, false);
        QStringList notices;
        for (const double v : kSeries) {
            // lround, since v * 10 in floating point may land just under the whole count and a
            // plain cast would cut it off.
            tell(viewer, -static_cast<int32_t>(std::lround(v * 10)), j);
            notices << notice_of(window);
        }
        auto* broken = qobject_cast<QScatterSeries*>(series_named(window, "individualsChart", kRuleBrokenSeries));
        QVERIFY(broken);
        // The count is compared first because a failed QCOMPARE leaves the test, which keeps the
        // loop below inside kMarked.
        QCOMPARE(broken->count(), static_cast<int>(std::size(kMarked)));
        for (int i = 0; i < broken->count(); ++i) {
            QCOMPARE(broken->at(i).x(), static_cast<double>(kMarked[i]));
            QCOMPARE(broken->at(i).y(), kSeries[kMarked[i] - 1]);
        }
        auto* upper = qobject_cast<QLineSeries*>(series_named(window, "individualsChart", "UCL"));
        QVERIFY(upper);
        // Mean 20.359259 plus 3 sigma, with sigma the mean moving range over 1.128: the 26 moving
        // ranges sum to 15.7, so 3 x 0.603846 / 1.128 = 1.605974.
        QVERIFY(std::fabs(upper->at(0).y() - 21.96523307) < 1e-6);
        auto* limit = qobject_cast<QLineSeries*>(series_named(window, "captureHistogram", "lower limit"));
        QVERIFY(limit);
        QCOMPARE(limit->at(0).x(), 15.0);
        QVERIFY(series_named(window, "movingRangeChart", "UCL"));
        // The far point is told as it comes; the last one ends eight in a row below the centre.
        QVERIFY2(notices[10].contains("1 beyond 3\u03c3"), qPrintable(notices[10]));
        QVERIFY2(notices.last().contains("8 in a row on one side"), qPrintable(notices.last()));
        QCOMPARE(notices[1], QString());
        auto* overRange = window->findChild<QLabel*>("overRangeNote");
        QVERIFY(!overRange->isVisible());
    }

    void lotsAndLimitSetsAreRowsOfTheirOwnAndARepeatedPartIsFlagged() {
        PosixDataFiles files(dir.path().toStdString());
        CapturesViewer viewer(files);
        viewer.open();
        CapturesWindow* window = viewer.window();
        const Judgment wide = limits(10.0f, 50.0f, false), narrow = limits(20.0f, 30.0f, false);
        tell(viewer, 231, wide, "P-1");
        tell(viewer, 245, wide, "P-2");
        tell(viewer, 262, narrow, "P-3");
        window->findChild<QLineEdit*>("lot")->setText("B-7");
        QTest::mouseClick(window->findChild<QPushButton*>("newLot"), Qt::LeftButton);
        // P-1 was captured in lot 1 too, but a repeat counts only within a lot, so the first one
        // in B-7 raises no notice.
        tell(viewer, 250, narrow, "P-1");
        QVERIFY(notice_of(window).isEmpty());
        // A day later yet in the same lot: the lot decides what counts as a repeat, not the date.
        tell(viewer, 252, narrow, "P-1", {2026, 12, 19, 8, 5, 0, 0, 3600});
        QVERIFY2(notice_of(window).contains("Part P-1 was captured before in this lot"), qPrintable(notice_of(window)));

        auto* table = window->findChild<QTableWidget*>("captureStatistics");
        QCOMPARE(table->rowCount(), 3);
        // A row is one pair of lot and limits: the change to narrow splits lot 1 into 2 and 1
        // captures, and the new lot starts another row with the same limits. The repeated P-1
        // still counts, hence 2 in B-7.
        const QStringList rows[] = {{"1", "magnitude 10.0 to 50.0", "2"},
                                    {"1", "magnitude 20.0 to 30.0", "1"},
                                    {"B-7", "magnitude 20.0 to 30.0", "2"}};
        for (int row = 0; row < 3; ++row) {
            QCOMPARE(table->item(row, 0)->text(), rows[row][0]);
            QCOMPARE(table->item(row, 2)->text(), rows[row][1]);
            QCOMPARE(table->item(row, 3)->text(), rows[row][2]);
        }
        auto* list = window->findChild<QTreeWidget*>("captureList");
        QCOMPARE(list->topLevelItemCount(), 5);
        // Clock times, the day where it is not the newest's; the repeat named.
        QCOMPARE(list->topLevelItem(0)->text(0), QString("08:05:00"));
        QCOMPARE(list->topLevelItem(1)->text(0), QString("2026-12-18 10:27:41"));
        QCOMPARE(list->topLevelItem(0)->text(6), QString("part seen before in the lot"));
        // Only the second P-1 in B-7 carries the remark; the first stays blank after the repeat
        // arrives.
        QCOMPARE(list->topLevelItem(1)->text(6), QString());
        QCOMPARE(list->topLevelItem(1)->toolTip(0), QString("2026-12-18T10:27:41.123+01:00"));
    }

    void enterInNextPartCapturesWithThatId() {
        PosixDataFiles files(dir.path().toStdString());
        CapturesViewer viewer(files);
        QStringList asked;
        bool armed = true;
        // Stands in for the program's capture: it records the ID it is handed, and its return
        // value tells the window whether the capture was possible. armed is held by reference, so
        // the test can turn it off halfway.
        viewer.onCaptureWith = [&](std::string part) {
            asked << QString::fromStdString(part);
            return armed;
        };
        viewer.open();
        auto* field = viewer.window()->findChild<QLineEdit*>("nextPart");
        field->setFocus();
        QTest::keyClicks(field, "SN-0815");
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(asked, QStringList{"SN-0815"});
        // The next scan replaces the ID, not appends to it.
        QTest::keyClicks(field, "SN-0816");
        QTest::keyClick(field, Qt::Key_Return);
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(asked, (QStringList{"SN-0815", "SN-0816"}));
        armed = false;
        QTest::keyClicks(field, "SN-0817");
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY2(notice_of(viewer.window()).contains("not armed"), qPrintable(notice_of(viewer.window())));
    }
};

}  // namespace vx

QTEST_MAIN(vx::CapturesWindowTest)
#include "captures_window_test.moc"
