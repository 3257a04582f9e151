// Faults of the link, end to end with the simulated meter program: a pulled
// cable, a meter that never speaks, a burst longer than a batch.
#include <algorithm>

#include "tests/e2e/fault_rig.h"

namespace vx::e2e {
namespace {

const QString kConnectError = "Connect error|Check USB cable connection!";

// Takes the window's events while it lives, hands them on and notes the size
// of every batch read.
class BatchLog : public UiEvents {
public:
    explicit BatchLog(LiveMonitor& monitor) : monitor_(monitor), inner_(monitor.presenter), st_(*monitor.session) {
        monitor_.ui.setEventHandler(this);
    }
    ~BatchLog() override { monitor_.ui.setEventHandler(&monitor_.watch); }
    int controlEvent(int control, int event, int eventData1, int eventData2) override {
        const bool readTick = control == TICK_TIMER && event == EVENT_TIMER_TICK && st_.nextTickReads();
        const uint32_t framesBefore = st_.link().frames.valid;
        const int result = inner_.controlEvent(control, event, eventData1, eventData2);
        if (readTick) batches.push_back(static_cast<int>(st_.link().frames.valid - framesBefore));
        return result;
    }
    int windowEvent(int event, int eventData1, int eventData2) override {
        return inner_.windowEvent(event, eventData1, eventData2);
    }
    std::vector<int> batches;  // valid frames read on each read tick

private:
    LiveMonitor& monitor_;
    UiEvents& inner_;
    const Session& st_;
};

}  // namespace

class FaultLinkTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void cablePulledDuringAPeriodicRunSavesTheFileThenTellsAndEnds() {
        SimMeter meter(subfolder(dir, "pulled"));
        QVERIFY(meter.start({"--value", "123.4", "--vanish-at", "4"}));
        const QString data = dir.filePath("pulled/data");
        bool recording = false;

        const ProgramRun run = run_program(meter.link(), data, [&](QWidget& window) {
            QPushButton* record = widget_of<QPushButton>(window, SW_RECORD);
            if (!recording && record && record->isEnabled()) {
                QTest::mouseClick(record, Qt::LeftButton);
                recording = true;
            }
        }, 10000);

        QVERIFY(recording);
        QCOMPARE(run.popups.size(), 1);
        QVERIFY2(run.popups[0].startsWith(kConnectError + "\nThe link to the meter was lost: the port failed: "),
                 qPrintable(run.popups[0]));
        // Written before the message showed, whole, with the meter's readings.
        const QList<DataFile> files = run.filesAtPopup.first();
        QCOMPARE(files.size(), 1);
        QVERIFY(files[0].name.startsWith('R'));
        QVERIFY2(files[0].complete(), qPrintable(files[0].lines.join('\n')));
        QVERIFY(files[0].dataCount() >= 1);
        for (const QString& value : files[0].field(2)) QCOMPARE(value, "123.4");
        QCOMPARE(run.status, 0);
    }

    void meterSilentFromTheStartEndsTheProgram() {
        SimMeter meter(subfolder(dir, "silent"));
        QVERIFY(meter.start({"--silent-at", "0"}));

        const ProgramRun run = run_program(meter.link(), dir.filePath("silent/data"), [](QWidget&) {}, 5000);

        QVERIFY(run.windowShown);
        QCOMPARE(run.popups, QStringList{kConnectError + "\nThe link to the meter was lost: the meter fell silent."});
        QCOMPARE(run.status, 0);
    }

    void burstLongerThanABatchIsReadWholeBatchByBatch() {
        SimMeter meter(subfolder(dir, "burst"));
        QVERIFY(meter.start({"--value", "123.4", "--burst", "1000@1.5"}));
        LiveMonitor monitor(dir.filePath("burst/data"));
        BatchLog log(monitor);
        QVERIFY(monitor.start(meter.link()));

        // The tick after the burst reads all of its 200 frames, nothing flushed;
        // the reads that follow see only what came next.
        const int burstFrames = 1000 / kMeterFrameLength;
        auto burstTick = [&] {
            return std::find_if(log.batches.begin(), log.batches.end(), [&](int n) { return n >= burstFrames; }) -
                   log.batches.begin();
        };
        QVERIFY(monitor.waitFor([&] { return burstTick() + 5 < static_cast<qsizetype>(log.batches.size()); }));
        for (auto i = burstTick() + 1; i < static_cast<qsizetype>(log.batches.size()); ++i)
            QVERIFY2(log.batches[i] <= 3, qPrintable(QString::number(log.batches[i])));
        QCOMPARE(monitor.text(DISPLAY_READING), "123.4");
        QCOMPARE(monitor.popups, QStringList{});
    }
};

}  // namespace vx::e2e

QTEST_MAIN(vx::e2e::FaultLinkTest)
#include "fault_link_test.moc"
