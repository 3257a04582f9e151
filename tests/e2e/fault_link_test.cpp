// Faults of the link, end to end with the simulated meter program: a pulled
// cable and a meter that comes back, a meter that never speaks, a burst longer
// than a batch.
#include <QLabel>
#include <algorithm>
#include <memory>

#include "tests/e2e/fault_rig.h"

namespace vx::e2e {
namespace {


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
    // The window stays open through a pulled cable; a new meter on the same
    // port carries the recording on in a continuation file.
    void aPulledMeterThatComesBackCarriesTheRecordingOn() {
        const QString folder = subfolder(dir, "pulled");
        auto meter = std::make_unique<SimMeter>(folder);
        QVERIFY(meter->start({"--value", "123.4", "--vanish-at", "3"}));
        const QString data = dir.filePath("pulled/data");
        enum class Step { Start, AwaitLoss, AwaitContinuation, Stopped } step = Step::Start;
        int continuedSamples = 0;

        const ProgramRun run = run_program(meter->link(), data, [&](QWidget& window) {
            auto* fileName = widget_of<QLabel>(window, DISPLAY_FILE_NAME);
            auto* count = widget_of<QLabel>(window, DISPLAY_DATA_COUNT);
            switch (step) {
            case Step::Start:
                if (start_periodic_run(window, 0.1)) step = Step::AwaitLoss;
                break;
            case Step::AwaitLoss:
                if (window.windowTitle() != kDisconnectedWindowTitle) break;
                meter = std::make_unique<SimMeter>(folder);
                if (meter->start({"--value", "45.6"})) step = Step::AwaitContinuation;
                break;
            case Step::AwaitContinuation:
                if (!fileName->text().startsWith('C') || count->text().toInt() < 5) break;
                continuedSamples = count->text().toInt();
                QTest::mouseClick(widget_of<QPushButton>(window, SW_RECORD), Qt::LeftButton);
                step = Step::Stopped;
                break;
            case Step::Stopped:
                if (!fileName->text().endsWith(".csv")) break;
                window.close();
                break;
            }
        }, 20000);

        QCOMPARE(step, Step::Stopped);
        QCOMPARE(run.popups.size(), 1);
        QVERIFY2(run.popups[0].startsWith(kConnectError + "\nThe link to the meter was lost: "), qPrintable(run.popups[0]));
        QVERIFY2(run.popups[0].endsWith(kRecordingWaits + "\n" + kPortTriedAgain), qPrintable(run.popups[0]));
        // Written before the message showed, whole, with the first meter's readings.
        const QList<DataFile> atLoss = run.filesAtPopup.first();
        QCOMPARE(atLoss.size(), 1);
        QVERIFY(atLoss[0].name.startsWith('R'));
        QVERIFY2(atLoss[0].complete(), qPrintable(atLoss[0].lines.join('\n')));

        const QList<DataFile> files = data_files(data);
        QCOMPARE(files.size(), 2);
        const DataFile& continued = files[0];
        const DataFile& first = files[1];
        QVERIFY(continued.name.startsWith('C') && first.name.startsWith('R'));
        QCOMPARE(first.lines, atLoss[0].lines);
        QVERIFY(continued.complete() && continued.dataCount() >= continuedSamples);
        for (const QString& value : first.field(2)) QCOMPARE(value, "123.4");
        for (const QString& value : continued.field(2)) QCOMPARE(value, "45.6");
        QCOMPARE(run.status, 0);
    }

    void meterSilentFromTheStartLeavesTheWindowLookingForIt() {
        SimMeter meter(subfolder(dir, "silent"));
        QVERIFY(meter.start({"--silent-at", "0"}));
        QString title;

        const ProgramRun run = run_program(meter.link(), dir.filePath("silent/data"),
                                           [&](QWidget& window) { title = window.windowTitle(); }, 5000);

        QVERIFY(run.windowShown);
        QCOMPARE(title, kDisconnectedWindowTitle);
        QCOMPARE(run.popups, QStringList{kConnectError + "\nThe link to the meter was lost: the meter fell silent.\n" +
                                         kPortTriedAgain});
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
