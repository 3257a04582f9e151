// Recorded data files in the viewer: real files, the real window offscreen.
#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMessageBox>
#include <QPushButton>
#include <QScatterSeries>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <memory>

#include "desktop/data_file_window.h"
#include "desktop/steady_label.h"
#include "desktop/trend_chart.h"
#include "posix/posix_data_files.h"
#include "record/result_record.h"
#include "record/csv_text.h"
#include "record/sample.h"
#include "tests/support/fakes.h"
#include "tests/support/fixed_time_zone.h"
#include "tests/support/modal_dialogs.h"
#include "tests/support/judged_record.h"

namespace vx {
namespace {

using test::judged_record;

using test::when_modal;

constexpr LocalTime kStart{2026, 12, 15, 9, 5, 0};

int32_t sample(int32_t counts, bool captured = false) {
    return encode_sample(Sample{counts, false, captured, counts < 0});
}

// The text comes from the program's own data_file_text, so the tests follow its layout. The limits
// of 10 to 20 and the cycle of 0.5 s are what the expected verdicts and times below rest on.
std::string file_text(const std::vector<int32_t>& samples) {
    FileSettings file;
    file.run = RunSettings{0.5f, false};
    file.mode = MODE_DC_X1;
    file.judgment.on = true;
    file.judgment.minimum = 10.0f;
    file.judgment.maximum = 20.0f;
    return data_file_text(file, kStart, samples);
}

// Looks up by object name, not by the shown name, and yields null both when no series has it and
// when the series is of another type.
template <class Series>
Series* series_of(QWidget* window, const char* name) {
    for (QAbstractSeries* s : window->findChild<TrendChart*>()->chart()->series())
        if (s->objectName() == name) return qobject_cast<Series*>(s);
    return nullptr;
}

QString label(QWidget* window, const char* name) { return window->findChild<QLabel*>(name)->text(); }
QString statistics(QWidget* window) { return window->findChild<SteadyLabel*>("shownStatistics")->text(); }

}  // namespace

class DataFileViewerTest : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> dir;
    // Declared after dir and so destroyed before it, while the directory still exists.
    std::unique_ptr<PosixDataFiles> files;
    test::FixedTimeZone zone{3600};
    test::FakeLauncher launcher;

    QString write(const QString& name, const std::string& text) {
        const QString path = dir->filePath(name);
        std::string error;
        files->writeWhole(path.toStdString(), text, error);
        return path;
    }

private slots:
    // Runs before each test, so each starts with an empty directory: a results log left by one
    // test could give the next a table of logged captures.
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        files = std::make_unique<PosixDataFiles>(dir->path().toStdString());
    }

    void showsTheFilesSamplesCapturesLimitsAndStatistics() {
        // Bare numbers are uncaptured samples in tenths of mT, as a plain sample is encoded as its
        // count; sample() is there for the captured ones. The fourth is over range and captured,
        // with no value of its own.
        const std::vector<int32_t> samples{150, -250, sample(180, true), encode_sample(Sample{0, true, true, false}),
                                           120, sample(-90, true)};
        const QString path = write("T1215A00.csv", file_text(samples));
        std::unique_ptr<DataFileWindow> window(open_data_file_window(path, *files, zone, launcher, nullptr));
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QCOMPARE(window->windowTitle(), QString("Data file T1215A00.csv"));

        // Sample i at the start time plus i times the cycle of 0.5 s.
        const qint64 startMs = QDateTime(QDate(2026, 12, 15), QTime(9, 5)).toMSecsSinceEpoch();
        const TrendHistory& history = window->fileHistory();
        const double values[] = {15.0, -25.0, 18.0, 0.0, 12.0, -9.0};
        QCOMPARE(history.size(), size_t(6));
        for (size_t i = 0; i < 6; ++i) {
            QCOMPARE(history[i].wallMs, startMs + qint64(i) * 500);
            // Index 3 is the over-range sample: the 0.0 in values only fills its place, and the
            // flag is checked instead.
            if (i != 3) QCOMPARE(history[i].value, values[i]);
        }
        QVERIFY(history[3].overRange);
        // Captures marked with the file's verdicts: 18 within 10..20, over range and 9 outside.
        const TrendChart* chart = window->findChild<TrendChart*>();
        // The captured 18.0 is at index 2, so its mark stands 2 x 500 ms after the start.
        QCOMPARE(chart->captureMarks(Verdict::Ok), (QList<QPointF>{{qreal(startMs + 1000), 18.0}}));
        QCOMPARE(chart->captureMarks(Verdict::Ng).size(), 2);
        QCOMPARE(series_of<QLineSeries>(window.get(), "minimumLimit")->points().first().y(), 10.0);
        QCOMPARE(series_of<QLineSeries>(window.get(), "maximumLimit")->points().first().y(), 20.0);
        // The over-range sample is left out of the statistics but counted among the captures: 15 -
        // 25 + 18 + 12 - 9 = 11, over 5 gives 2.200; the squared deviations sum to 1374.8, over 4
        // gives 343.7, with root 18.539.
        QCOMPARE(statistics(window.get()),
                 QString("DC x1: 5 samples  min -25.00  max 18.00  mean 2.200  sample SD 18.539 mT\n"
                         "captures 3: OK 1, NG 2"));
        QCOMPARE(label(window.get(), "note"),
                 QString("Started 2026.12.15 09:05, DC x1, a sample every 0.5 s (times derived from the start "
                         "minute and the cycle, not measured), 6 samples, judged 10.0 to 20.0 mT by magnitude"));
        // No results log lies in this directory, so the window has no table of logged captures at
        // all, not an empty one.
        QVERIFY(!window->findChild<QTreeWidget*>("loggedCaptures"));

        // The spreadsheet program is the second choice, a click away.
        window->findChild<QPushButton*>("openInSpreadsheet")->click();
        QCOMPARE(launcher.launches.size(), size_t(1));
        QCOMPARE(launcher.launches[0].second.back(), path.toStdString());
    }

    // The log holds three captures of one run, but only two belong to the opened file. The line
    // that names the file ties it to number 1, and the captures are picked by that number; the one
    // with number 2 is dropped although index 3 also exists here.
    void theResultsLogBesideTheFileGivesItsCapturesExactTimesAndParts() {
        const std::vector<int32_t> samples{150, -250, sample(180, true), 120, 130, sample(-90, true)};
        const QString path = write("R261215-0905-00.csv", file_text(samples));
        Judgment j;
        std::string log = csv_header(record_fields());
        // Each file named by its own line; a capture names its file by run and number.
        for (const auto& [number, name] : {std::pair{1, "R261215-0905-00.csv"}, std::pair{2, "R261215-0800-00.csv"}}) {
            ResultRecord file;
            file.kind = RecordKind::FileWritten;
            file.run = "RUN-1";
            file.fileNumber = number;
            file.dataFile = name;
            log += csv_line(file, record_fields());
        }
        const struct {
            int fileNumber;
            int index;
            const char* part;
        } lines[] = {{1, 3, "A-0001"}, {2, 3, "other file"}, {1, 6, "A-0002"}};
        for (const auto& l : lines) {
            // Each line carries the reading 180, although sample 6 is -90: the rows are expected
            // all the same, so the value does not decide the match.
            ResultRecord r = judged_record(ShownReading{180, MODE_DC_X1, false}, j);
            // Derived from the start minute and the cycle, sample 3 would fall at 09:05:01; the
            // logged 09:05:37.412 is shown instead.
            r.time = {2026, 12, 15, 9, 5, 37, 412, 3600};
            r.part = l.part;
            r.run = "RUN-1";
            r.fileNumber = l.fileNumber;
            r.index = l.index;
            log += csv_line(r, record_fields());
        }
        write("results-2026-12-15.csv", log);
        std::unique_ptr<DataFileWindow> window(open_data_file_window(path, *files, zone, launcher, nullptr));
        QVERIFY(window);
        auto* logged = window->findChild<QTreeWidget*>("loggedCaptures");
        QVERIFY(logged);
        QCOMPARE(logged->topLevelItemCount(), 2);
        QCOMPARE(logged->topLevelItem(0)->text(0), QString("3"));
        QCOMPARE(logged->topLevelItem(0)->text(1), QString("2026-12-15T09:05:37.412+01:00"));
        QCOMPARE(logged->topLevelItem(0)->text(2), QString("A-0001"));
        QCOMPARE(logged->topLevelItem(1)->text(2), QString("A-0002"));
    }

    void aDamagedFileNamesItsLineAndShowsWhatIsWhole() {
        std::string text = file_text({150, 160, 170, 180});
        // Both strings are 12 characters long, so only one digit changes and the line count stays.
        // Should the writer's layout change, find returns npos and replace throws.
        text.replace(text.find(" 3, N , 17.0"), 12, " 3, N , 1?.0");
        const QString path = write("T1215A01.csv", text);
        std::unique_ptr<DataFileWindow> window(open_data_file_window(path, *files, zone, launcher, nullptr));
        QVERIFY(window);
        // Reading stops at the damage: sample 4 is whole but comes after it, so 2 of the 4 samples
        // remain.
        QCOMPARE(window->fileHistory().size(), size_t(2));
        QVERIFY2(label(window.get(), "note").startsWith(
                     "T1215A01.csv is damaged at line 17: a value that is not a number with 1 decimal: "
                     "\" 3, N , 1?.0 , OK ,    ,\". Shown: the 2 whole samples before it."),
                 qPrintable(label(window.get(), "note")));
        QVERIFY(statistics(window.get()).startsWith("DC x1: 2 samples"));
    }

    void aFileThatIsNoDataFileOpensNoWindowAndSaysWhy() {
        const QString path = write("notes.csv", "time,value\n1,2\n");
        QString title, text;
        // Has to be set up before the call, which does not return until the message box is closed.
        // The texts are copied out because the box may be gone afterwards.
        when_modal([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            QVERIFY(box);
            title = box->windowTitle(), text = box->text();
            box->accept();
        });
        QCOMPARE(open_data_file_window(path, *files, zone, launcher, nullptr), nullptr);
        QCOMPARE(title, QString("Data file not opened"));
        QCOMPARE(text, path + " is not a data file of this program, or its header is damaged.\n"
                              "line 1: not a data file of this program: it does not begin with "
                              "\"VX-350lab Tesla Meter measured data file,\"");
    }

    // Ctrl+O in the trend opens a file beside it, gone with it.
    void ctrlOInTheTrendOpensAFile() {
        const QString path = write("T1215A02.csv", file_text({150, 160}));
        TrendHistory history(4);
        auto trend = std::make_unique<TrendWindow>(history, *files, zone, launcher);
        trend->show();
        QVERIFY(QTest::qWaitForWindowExposed(trend.get()));
        // A key shortcut works only in the active window, so being exposed is not enough.
        trend->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(trend.get()));
        QString offered;
        when_modal([&](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            QVERIFY(dialog);
            offered = dialog->directory().absolutePath();
            // fileNameEdit is the object name in Qt's own dialog; a native one has no such child
            // widget.
            dialog->findChild<QLineEdit*>("fileNameEdit")->setText("T1215A02.csv");
            // QFileDialog::accept is protected, while the same virtual is public in QDialog; the
            // call still runs the file dialog's version.
            static_cast<QDialog*>(dialog)->accept();
        });
        QTest::keyClick(trend.get(), Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(offered, QFileInfo(dir->path()).absoluteFilePath());
        auto* opened = trend->findChild<DataFileWindow*>();
        QVERIFY(opened && opened->isVisible() && opened->isWindow());
        QCOMPARE(opened->fileHistory().size(), size_t(2));
        // QPointer turns null when its widget is deleted, so this proves that the file window goes
        // with the trend that owns it.
        QPointer<QWidget> watched(opened);
        trend.reset();
        QVERIFY(!watched);
    }
};

}  // namespace vx

QTEST_MAIN(vx::DataFileViewerTest)
#include "data_file_viewer_test.moc"
