// A recording run ended by the meter, end to end on the real backends: the
// meter switched off, a loading phase that ends during the run, a meter error
// in a trigger-only run. Each time the file is written and the window goes
// back to its idle look.
#include "tests/e2e/fault_rig.h"
#include "window/colours.h"

namespace vx::e2e {

class FaultRunEndTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    // What is wrong once the run has ended, if anything. Its data file is to
    // be the only one, whole, with at least `atLeast` samples of the meter's
    // 123.4 mT, each with `mark`, and named in the File Name box; the record
    // controls are to look as before the run, the title steady white.
    static QString endedRunFault(LiveMonitor& monitor, const QString& dataDir, int atLeast, const QString& mark) {
        const QList<DataFile> files = data_files(dataDir);
        if (files.size() != 1) return QString("%1 data files").arg(files.size());
        const DataFile& file = files[0];
        if (!file.complete() || file.dataCount() < atLeast) return "this file:\n" + file.lines.join('\n');
        const QStringList values = file.field(2), marks = file.field(4);
        for (qsizetype i = 0; i < values.size(); ++i)
            if (values[i] != "123.4" || marks[i] != mark) return "sample line " + file.lines[kHeaderLines + i];

        if (monitor.text(DISPLAY_FILE_NAME) != file.name) return "file name box " + monitor.text(DISPLAY_FILE_NAME);
        if (monitor.text(CAPTION_RECORD_ACTION) != "START") return "record caption " + monitor.text(CAPTION_RECORD_ACTION);
        if (!monitor.ui.imageFile(SW_RECORD).endsWith("record-idle.png")) return "record image " + monitor.ui.imageFile(SW_RECORD);
        // Steady over two beats of the blink, counted in the monitor's ticks.
        const int from = monitor.watch.ticks();
        bool blinked = false;
        const bool watched = monitor.waitFor(
            [&] {
                blinked = blinked || !monitor.lit(TITLE_RECORD, kWhite);
                return monitor.watch.ticks() >= from + 10;
            },
            30000);
        if (!watched) return "the monitor stopped ticking";
        if (blinked) return "the record title still blinks";
        return {};
    }

private slots:
    void meterSwitchedOffDuringARun() {
        SimMeter meter(subfolder(dir, "off"));
        QVERIFY(meter.start({"--value", "123.4"}));
        LiveMonitor monitor(dir.filePath("off/data"));
        QVERIFY(monitor.start(meter.link()));
        QVERIFY(meter_ready(monitor));
        monitor.click(SW_RECORD);
        QVERIFY(monitor.waitFor([&] { return monitor.text(DISPLAY_DATA_COUNT) == "2"; }));

        monitor.click(SW_POWER);

        QVERIFY(monitor.waitFor([&] { return !monitor.enabled(SW_RECORD); }));
        const QString fault = endedRunFault(monitor, dir.filePath("off/data"), 2, "");
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        for (int control : {DISPLAY_READING, DISPLAY_DATA_COUNT}) QCOMPARE(monitor.text(control), " ");
        QVERIFY(monitor.ui.imageFile(SW_POWER).endsWith("power-off.png"));
        QCOMPARE(monitor.popups, QStringList{});
    }

    // The meter restarts by its own key while the frames that told it went
    // off are lost on the line: the monitor sees only the loading phase.
    void loadingPhaseEndsDuringARun() {
        sim::SimOptions options;
        options.fixedMilliTesla = 123.4;
        ModelMeter meter(options, subfolder(dir, "restart") + "/meter");
        QVERIFY(meter.start());
        LiveMonitor monitor(dir.filePath("restart/data"));
        QVERIFY(monitor.start(dir.filePath("restart/meter")));
        QVERIFY(meter_ready(monitor));
        monitor.click(SW_RECORD);
        QVERIFY(monitor.waitFor([&] { return monitor.text(DISPLAY_DATA_COUNT) == "1"; }));

        int lostOff = 0;
        meter.lost = [&](const uint8_t* frame) {
            const bool off = frame[1] == FRAME_STATUS && !(frame[2] & STATUS_POWER);
            lostOff += off;
            return off;
        };
        meter.press(CMD_POWER);
        QVERIFY(QTest::qWaitFor([&] { return lostOff > 0; }, 5000));
        meter.press(CMD_POWER);
        QVERIFY(monitor.waitFor([&] { return monitor.lit(INDICATOR_LOADING, kOrange); }));
        QCOMPARE(monitor.text(CAPTION_RECORD_ACTION), "STOP");  // the run went on into the loading phase

        QVERIFY(monitor.waitFor([&] { return monitor.text(CAPTION_RECORD_ACTION) == "START"; }));
        const QString fault = endedRunFault(monitor, dir.filePath("restart/data"), 1, "");
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        for (int control : {SW_RECORD, SW_HOLD, NUM_RECORD_CYCLE, CHECK_TRIG_ONLY}) QVERIFY(monitor.enabled(control));
        QVERIFY(monitor.lit(INDICATOR_LOADING, kGrey));
        // Only the run's start switched the automatic power-off: the meter came back with its own.
        QCOMPARE(std::count(meter.heard().begin(), meter.heard().end(), CMD_AUTO_OFF), 1);
        QCOMPARE(monitor.popups, QStringList{});
    }

    void meterErrorEndsATriggerOnlyRunAtTheNextCapture() {
        SimMeter meter(subfolder(dir, "error"));
        QVERIFY(meter.start({"--value", "123.4", "--error", "3@4"}));
        LiveMonitor monitor(dir.filePath("error/data"));
        QVERIFY(monitor.start(meter.link()));
        QVERIFY(meter_ready(monitor));
        monitor.click(CHECK_TRIG_ONLY);
        monitor.click(SW_RECORD);
        monitor.key(Qt::Key_F9);
        QCOMPARE(monitor.text(DISPLAY_DATA_COUNT), "1");
        QVERIFY2(!monitor.session->meter().errorReported, "the meter's error came before the run had begun");

        // The error text gives way to the next reading at once; the state keeps it.
        QVERIFY(monitor.waitFor([&] { return monitor.session->meter().errorReported; }));
        QCOMPARE(monitor.text(CAPTION_RECORD_ACTION), "STOP");
        monitor.key(Qt::Key_F9);

        const QString fault = endedRunFault(monitor, dir.filePath("error/data"), 2, "T");
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        // The trigger back as it was before the run: disarmed.
        QVERIFY(monitor.ui.imageFile(SW_TRIGGER).endsWith("trigger.png"));
        QVERIFY(monitor.enabled(CHECK_TRIG_ONLY));
        QCOMPARE(monitor.popups, QStringList{});
    }
};

}  // namespace vx::e2e

QTEST_MAIN(vx::e2e::FaultRunEndTest)
#include "fault_run_end_test.moc"
