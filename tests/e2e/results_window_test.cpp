// The whole window program against the simulated meter program: captures
// with part IDs from the Captures window reach the results log, and the
// user's settings come back at the next start.
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "desktop/captures_window.h"
#include "desktop/monitor_settings.h"
#include "desktop/numeric_field.h"
#include "tests/e2e/fault_rig.h"

namespace vx::e2e {
namespace {

// The results log's lines of one kind, each split into its fields (none of these holds a comma).
QList<QStringList> records_of(const QStringList& log, const QString& kind) {
    QList<QStringList> records;
    // The lines keep the log's order, so the i-th record is the i-th of its kind. The comma makes
    // the whole first field match, and the header, which starts with "kind,", drops out for the
    // kinds asked for here.
    for (const QString& line : log)
        if (line.startsWith(kind + ",")) records.push_back(line.split(','));
    return records;
}

// Null until the window is shown, which the steps below use to wait for it. It is looked for among
// the top-level widgets because it is a window of its own and no child of the main window.
CapturesWindow* captures_window() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* captures = qobject_cast<CapturesWindow*>(w); captures && captures->isVisible()) return captures;
    return nullptr;
}

// A check box of the window: sized to its text, at its place in the table.
QAbstractButton* box_of(QWidget& window, int control) {
    // The table's position identifies the box, so the control must be in the table and the box
    // must stand exactly at its left and top. Push buttons are passed over, even at that position.
    // Null when nothing matches.
    const ControlDef* d = find_control(control);
    for (auto* box : window.findChildren<QAbstractButton*>())
        if (box->pos() == QPoint(d->left, d->top) && !qobject_cast<QPushButton*>(box)) return box;
    return nullptr;
}

// Counts the captures shown in the list. The steps wait for this number to rise before they go on,
// so the window must be open already.
int listed(CapturesWindow* captures) { return captures->findChild<QTreeWidget*>("captureList")->topLevelItemCount(); }

void enter(QWidget& window, int control, double value) {
    // The value has to be set before onCommit is called, because the callback takes no argument.
    // Calling it directly stands in for the user's confirming the entry.
    auto* field = widget_of<NumericField>(window, control);
    field->setValue(value);
    field->onCommit();
}

// Typed and left: Enter would capture.
void type_next_part(CapturesWindow* captures, const QString& part) {
    auto* field = captures->findChild<QLineEdit*>("nextPart");
    // setText clears the modified flag and does not emit editingFinished. So the flag is set after
    // the text, and the signal is sent by hand last, when the field looks as if a user had typed
    // in it.
    field->setText(part);
    field->setModified(true);
    emit field->editingFinished();
}

}  // namespace

// The window tests hand run_program a function that is called again and again with the main
// window. It does one step and returns, or returns at once while what it waits for is not there
// yet. QVERIFY and QCOMPARE leave only the function they stand in, so the steps store what they
// see in local variables, and the test checks these after the program has ended. Each test has its
// own subfolder of dir, so their logs and data files do not mix.
class ResultsWindowTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void threeCapturesWithPartsFromTheCapturesWindowGoIntoTheLog() {
        SimMeter meter(subfolder(dir, "window"));
        QVERIFY(meter.start({"--value", "23.4"}));
        const QString data = dir.filePath("window/data");
        // The next thing to do, kept between the calls. It rises only when a step has done its
        // work, so a call that comes too early changes nothing.
        int step = 0;
        QString nextPartAfterTwo;
        // No row count can be -1, so a run that never reached the statistics fails the check
        // below.
        int statisticsRows = -1;
        QString statisticsCount;

        const QDateTime before = QDateTime::currentDateTime();
        const ProgramRun run = run_program(meter.link(), data, [&](QWidget& window) {
            auto* record = widget_of<QPushButton>(window, SW_RECORD);
            CapturesWindow* captures = captures_window();
            switch (step) {
            case 0:
                // Nothing is entered before the record button exists and is enabled.
                if (!record || !record->isEnabled()) return;
                // The limits and the judgment are set before the record button is clicked, since
                // the test expects a single judgment record that already holds 10.0 and 20.0.
                enter(window, NUM_MIN, 10.0);
                enter(window, NUM_MAX, 20.0);
                QTest::mouseClick(box_of(window, CHECK_JUDGMENT), Qt::LeftButton);
                QTest::mouseClick(box_of(window, CHECK_TRIG_ONLY), Qt::LeftButton);
                QTest::mouseClick(record, Qt::LeftButton);
                QTest::keyClick(&window, Qt::Key_K, Qt::ControlModifier);
                ++step;
                return;
            case 1: {
                if (!captures) return;
                // Who takes them, and the lot's name, go into each capture's line.
                auto* who = captures->findChild<QLineEdit*>("operator");
                // Text set from code does not emit editingFinished, so the signal is sent by hand.
                // The lot's name is taken over by the click on newLot instead.
                who->setText("Ann");
                emit who->editingFinished();
                captures->findChild<QLineEdit*>("lot")->setText("L7");
                QTest::mouseClick(captures->findChild<QPushButton*>("newLot"), Qt::LeftButton);
                type_next_part(captures, "P-1");
                QTest::keyClick(&window, Qt::Key_F9);
                ++step;
                return;
            }
            case 2:
                // The second F9 waits until the first capture is listed. No part is typed for it:
                // the field has moved on from P-1 to P-2 by itself.
                if (listed(captures) != 1) return;
                QTest::keyClick(&window, Qt::Key_F9);
                ++step;
                return;
            case 3:
                if (listed(captures) != 2) return;
                // Read before the field is emptied: after P-1 and P-2 it must offer P-3. The third
                // capture is then taken with no part at all.
                nextPartAfterTwo = captures->findChild<QLineEdit*>("nextPart")->text();
                type_next_part(captures, "");
                QTest::keyClick(&window, Qt::Key_F9);
                ++step;
                return;
            case 4: {
                if (listed(captures) != 3) return;
                auto* statistics = captures->findChild<QTableWidget*>("captureStatistics");
                // All three captures share lot, mode and judgment, so they belong in one row with
                // a count of 3.
                statisticsRows = statistics->rowCount();
                statisticsCount = statistics->item(0, 3)->text();  // lot, mode, judgment, count
                QTest::mouseClick(record, Qt::LeftButton);
                ++step;
                return;
            }
            // From here step also counts the calls. While there is no data file it goes on from 5,
            // and the record button is clicked again at 25, 50 and so on, not at each call. The
            // window closes only when the file is there.
            default:
                // REC stops a run only half a second after its start: pressed again until it has.
                if (data_files(data).size() == 1) window.close();
                else if (++step % 25 == 0) QTest::mouseClick(record, Qt::LeftButton);
            }
        }, 20000);
        const QDateTime after = QDateTime::currentDateTime();

        // At least 5 means that all three captures were listed and the statistics read. It may be
        // higher because the last step goes on counting.
        QVERIFY(step >= 5);
        QCOMPARE(run.status, 0);
        QCOMPARE(nextPartAfterTwo, QString("P-3"));
        QCOMPARE(statisticsRows, 1);
        QCOMPARE(statisticsCount, QString("3"));
        const QList<DataFile> files = data_files(data);
        QCOMPARE(files.size(), 1);
        const QStringList log = lines_of(data + "/results-" + QDate::currentDate().toString("yyyy-MM-dd") + ".csv");
        const QList<QStringList> captured = records_of(log, "capture"), written = records_of(log, "file_written");
        QCOMPARE(captured.size(), 3);
        QCOMPARE(written.size(), 1);
        // Column 16 is data_file: the log must name the very file found in the folder.
        QCOMPARE(written[0][16], files[0].name);
        // The run's judgment is on record before its captures.
        const QList<QStringList> judged = records_of(log, "judgment");
        QCOMPARE(judged.size(), 1);
        // Column 3 is the run, here as a list of one field. Judgment, captures and file_written
        // must all carry the same one.
        QCOMPARE(judged[0].mid(3, 1), written[0].mid(3, 1));
        QCOMPARE(judged[0].mid(10, 5), (QStringList{"DCx1", "", "magnitude", "10.0", "20.0"}));
        const QStringList parts{"P-1", "P-2", ""};
        QDateTime previous = before.addSecs(-1);
        for (int i = 0; i < 3; ++i) {
            const QStringList& fields = captured[i];
            QCOMPARE(fields[7], parts[i]);
            // In the file the run wrote, under its run and number.
            QCOMPARE(fields.mid(3, 1), written[0].mid(3, 1));
            QCOMPARE(fields[5], written[0][5]);
            // 23.4 mT against 10 to 20 mT.
            QCOMPARE(fields.mid(8, 8), (QStringList{"23.4", "N", "DCx1", "0", "magnitude", "10.0", "20.0", "NG"}));
            // From column 18 on: operator, meter, calibration_due, lot and the four old_ columns.
            // Only the operator and the lot were entered in the window.
            QCOMPARE(fields.mid(18), (QStringList{"Ann", "", "", "L7", "", "", "", ""}));
            const QDateTime time = QDateTime::fromString(fields[1], Qt::ISODateWithMs);
            QVERIFY(time > previous && time >= before.addMSecs(-1) && time <= after);
            previous = time;
        }
    }

    void aScannersIdAndEnterCaptureWithThatId() {
        SimMeter meter(subfolder(dir, "scanner"));
        QVERIFY(meter.start({"--value", "23.4"}));
        const QString data = dir.filePath("scanner/data");
        int step = 0;
        QString notice;
        const ProgramRun run = run_program(meter.link(), data, [&](QWidget& window) {
            auto* record = widget_of<QPushButton>(window, SW_RECORD);
            CapturesWindow* captures = captures_window();
            switch (step) {
            case 0:
                if (!record || !record->isEnabled()) return;
                // A trigger-only run arms the trigger.
                QTest::mouseClick(box_of(window, CHECK_TRIG_ONLY), Qt::LeftButton);
                QTest::mouseClick(record, Qt::LeftButton);
                QTest::keyClick(&window, Qt::Key_K, Qt::ControlModifier);
                ++step;
                return;
            case 1: {
                if (!captures) return;
                // As a scanner types: the characters, then Enter.
                auto* field = captures->findChild<QLineEdit*>("nextPart");
                field->setFocus();
                QTest::keyClicks(field, "SN-4711");
                QTest::keyClick(field, Qt::Key_Return);
                if (listed(captures) == 0) return;  // the run had not armed the trigger yet: scanned again
                ++step;
                return;
            }
            case 2: {
                auto* field = captures->findChild<QLineEdit*>("nextPart");
                // The same ID a second time, in the same lot. The step does not wait for the
                // result; the next one does, by asking for two listed captures.
                QTest::keyClicks(field, "SN-4711");
                QTest::keyClick(field, Qt::Key_Return);
                ++step;
                return;
            }
            case 3:
                if (listed(captures) != 2) return;
                // The notice is copied while the window is still open, to be checked after the
                // program has ended.
                notice = captures->findChild<QLabel*>("captureNotice")->text();
                QTest::mouseClick(record, Qt::LeftButton);
                ++step;
                return;
            default:
                if (data_files(data).size() == 1) window.close();
                else if (++step % 25 == 0) QTest::mouseClick(record, Qt::LeftButton);
            }
        }, 20000);
        QVERIFY(step >= 4);
        QCOMPARE(run.status, 0);
        // A repeated part is pointed out but not refused: both captures are in the log, under the
        // same ID.
        QVERIFY2(notice.contains("Part SN-4711 was captured before in this lot"), qPrintable(notice));
        const QStringList log = lines_of(data + "/results-" + QDate::currentDate().toString("yyyy-MM-dd") + ".csv");
        const QList<QStringList> captured = records_of(log, "capture");
        QCOMPARE(captured.size(), 2);
        QCOMPARE(captured[0][7], QString("SN-4711"));
        QCOMPARE(captured[1][7], QString("SN-4711"));
    }

    void limitsInDcX10ComeBackWithTheirTwoDecimals() {
        SimMeter meter(subfolder(dir, "dc10"));
        QVERIFY(meter.start({"--value", "15.5", "--mode", "dc10"}));
        const QString data = dir.filePath("dc10/data");
        // Both starts of the program get this one folder for their configuration, so the second
        // finds what the first wrote.
        QTemporaryDir config;
        bool set = false;
        run_program(meter.link(), data, [&](QWidget& window) {
            auto* record = widget_of<QPushButton>(window, SW_RECORD);
            // Waits until the limit field shows two decimals, as it does for the meter's dc10
            // mode. 10.25 and 20.75 need both of them.
            if (!record || !record->isEnabled() || widget_of<NumericField>(window, NUM_MIN)->digits() != 2) return;
            enter(window, NUM_MIN, 10.25);
            enter(window, NUM_MAX, 20.75);
            enter(window, NUM_RECORD_CYCLE, 0.1);
            set = true;
            window.close();
        }, 10000, nullptr, config.path());
        QVERIFY(set);
        QFile file(config.path() + "/vx350-monitor/vx350-monitor.conf");
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        // The newline makes the match exact, so lower=10.250 would fail. The cycle is the harder
        // case: 0.1 has no exact binary form, and a float of it widened to double would print as
        // 0.10000000149 with enough digits.
        QVERIFY2(written.contains("lower=10.25\n") && written.contains("upper=20.75\n"), written.constData());
        QVERIFY2(written.contains("cycle=0.1\n"), written.constData());

        // Zero differs from both limits, so a second run that never got as far as reading the
        // fields fails the comparisons.
        double minimum = 0, maximum = 0;
        run_program(meter.link(), data, [&](QWidget& window) {
            auto* record = widget_of<QPushButton>(window, SW_RECORD);
            if (!record || !record->isEnabled() || widget_of<NumericField>(window, NUM_MIN)->digits() != 2) return;
            minimum = widget_of<NumericField>(window, NUM_MIN)->value();
            maximum = widget_of<NumericField>(window, NUM_MAX)->value();
            window.close();
        }, 10000, nullptr, config.path());
        QCOMPARE(minimum, 10.25);
        QCOMPARE(maximum, 20.75);
        // The second run saved its settings too. The limit must have passed through reading and
        // writing without a change in its text.
        QFile again(file.fileName());
        QVERIFY(again.open(QIODevice::ReadOnly));
        QVERIFY2(again.readAll().contains("lower=10.25\n"), "written back as restored");
    }

    void limitsSetBeforeACloseAreThereAtTheNextStart() {
        SimMeter meter(subfolder(dir, "settings"));
        QVERIFY(meter.start({"--value", "23.4"}));
        const QString data = dir.filePath("settings/data");
        QTemporaryDir config;
        bool set = false;
        run_program(meter.link(), data, [&](QWidget& window) {
            auto* record = widget_of<QPushButton>(window, SW_RECORD);
            if (!record || !record->isEnabled()) return;
            enter(window, NUM_MIN, 12.5);
            enter(window, NUM_MAX, 40.0);
            enter(window, NUM_RECORD_CYCLE, 0.5);
            // The calls repeat until the Captures window is open. Entering the same numbers again
            // does no harm, but a second click would take the judgment's tick away, so the click
            // and Ctrl+K happen only once.
            if (!set) {
                QTest::mouseClick(box_of(window, CHECK_JUDGMENT), Qt::LeftButton);
                QTest::keyClick(&window, Qt::Key_K, Qt::ControlModifier);
                set = true;
            }
            // Closed once the Captures window is open: it opens again at the next start.
            if (captures_window()) window.close();
        }, 10000, nullptr, config.path());
        QVERIFY(set);

        // Each starts at a value the checks below reject, so a run that read nothing cannot pass.
        double minimum = 0, maximum = 0, cycle = 0;
        bool judged = false, reopened = false;
        run_program(meter.link(), data, [&](QWidget& window) {
            auto* record = widget_of<QPushButton>(window, SW_RECORD);
            if (!record || !record->isEnabled()) return;
            minimum = widget_of<NumericField>(window, NUM_MIN)->value();
            maximum = widget_of<NumericField>(window, NUM_MAX)->value();
            cycle = widget_of<NumericField>(window, NUM_RECORD_CYCLE)->value();
            judged = box_of(window, CHECK_JUDGMENT)->isChecked();
            reopened = captures_window() != nullptr;
            window.close();
        }, 10000, nullptr, config.path());
        QCOMPARE(minimum, 12.5);
        QCOMPARE(maximum, 40.0);
        QCOMPARE(cycle, 0.5);
        QVERIFY(judged);
        QVERIFY(reopened);
    }

    void aValueThatCannotBeReadCostsThatValueOnly() {
        QTemporaryDir config;
        // Puts the settings path inside the temporary folder. The check of the path comes before
        // the first write, so the settings of the user who runs the test are not overwritten.
        setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
        const QString path = monitor_settings_path();
        QVERIFY(path.startsWith(config.path()));
        // QFile creates a file but not the folders above it.
        QDir().mkpath(QFileInfo(path).path());
        // What should be left of the file with lower=ten: the judgment is on and the maximum is
        // 50, while the minimum keeps its default.
        MonitorSettings judgedTo50;
        judgedTo50.judgment.on = true;
        judgedTo50.judgment.maximum = 50.0f;
        MonitorSettings publishing;
        publishing.judgment.on = true;
        publishing.publishing.url = "mqtt://broker.lab";
        // The URL names no port, so the address read from it must have 1883. The first member is
        // false for mqtt and true for the mqtts address further down.
        publishing.publishing.broker = BrokerAddress{false, "broker.lab", 1883};
        MonitorSettings calibrated;
        calibrated.context.operatorName = "Ann";
        const struct {
            const char* name;
            QByteArray bytes;
            MonitorSettings expected;
            const char* named;  // in the problem
        } cases[] = {
            {"random bytes", [] {
                 QByteArray bytes;
                 uint32_t x = 2463534242u;
                 // A shift-and-xor generator with a fixed start, so the bytes are the same on each
                 // run and a failure can be repeated. The start must not be zero, because zero
                 // would stay zero. The commas make the whole chain the body of the loop; the low
                 // eight bits of each state become one byte.
                 for (int i = 0; i < 4096; ++i) x ^= x << 13, x ^= x >> 17, x ^= x << 5, bytes += char(x & 0xff);
                 return bytes;
             }(), MonitorSettings{}, ""},
            {"a limit that is no number", "[judgment]\non=true\nlower=ten\nupper=50\n", judgedTo50, "judgment/lower"},
            {"a cycle out of its range", "[record]\ncycle=600\n", MonitorSettings{}, "record/cycle"},
            {"a station that is no name", "[captures]\nstation=line 3\n", MonitorSettings{}, "captures/station"},
            {"a broker with an unknown scheme", "[publish]\nbroker=http://broker.lab\n", MonitorSettings{},
             "publish/broker"},
            {"a key that is no setting", "[judgment]\non=true\n[colour]\nback=red\n[publish]\nbroker=mqtt://broker.lab\n",
             publishing, "colour/back"},
            {"a calibration date that is no date", "[context]\noperator=Ann\ncalibrationDue=31.03.2027\n", calibrated,
             "context/calibrationDue"},
        };
        // Each case replaces the whole file and closes it before the reading, so that no bytes
        // remain in QFile's buffer. The settings are compared whole: the unreadable value falls
        // back to its default, the others must be kept, and the problem must name the key at
        // fault.
        for (const auto& c : cases) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(c.bytes);
            file.close();
            QString problem;
            const MonitorSettings read = read_monitor_settings(path, problem);
            QVERIFY2(read == c.expected, c.name);
            QVERIFY2(!problem.isEmpty() && problem.contains(c.named), qPrintable(QString(c.name) + ": " + problem));
        }
        // What was written is read back whole.
        MonitorSettings kept;
        kept.judgment = JudgmentSettings{true, true, -5.5f, 7.25f};
        kept.cycleSeconds = 0.3f;
        kept.triggerOnly = true;
        kept.station = "bench_2";
        kept.nextPart = "A-0100";
        kept.lot = "B-7";
        kept.context = VerdictContext{"Ann Lee", "VX-0042", CalendarDate{2027, 3, 31}};
        kept.trendOpen = true;
        // The length is given because the data is binary: two control bytes and the eight letters
        // of "geometry" make 10. They must survive being stored in a text file.
        kept.capturesPlace = QByteArray("\x01\x02geometry", 10);
        kept.publishing.url = "mqtts://broker.lab:8884";
        kept.publishing.broker = BrokerAddress{true, "broker.lab", 8884};
        kept.publishing.caFile = "/etc/ssl/lab-ca.pem";
        kept.publishing.credentialsFile = "/home/lab/.config/broker.cred";
        QVERIFY(write_monitor_settings(path, kept));
        QString problem;
        // Everything set above must come back equal, and a file the program wrote itself must
        // raise no problem.
        QVERIFY(read_monitor_settings(path, problem) == kept);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        unsetenv("XDG_CONFIG_HOME");
    }
};

}  // namespace vx::e2e

// Generates main(), which runs the private slots in the order they are declared. No test relies on
// an earlier one, since each has its own folders.
QTEST_MAIN(vx::e2e::ResultsWindowTest)
#include "results_window_test.moc"
