// The real window recording the simulated meter's counted readings: runs
// started and stopped with the window's own controls, and the data files they
// leave checked line by line against the readings the monitor read.
#include <deque>

#include "meter/readings.h"
#include "record/sample.h"
#include "tests/e2e/live_monitor.h"
#include "window/colours.h"

namespace vx::e2e {
namespace {

// In DC x1 the counter's readings are tenths of a mT.
QString mT(int reading) { return QString::number(reading / 10.0, 'f', 1); }

// The readings that decide a periodic run's samples as it begins.
struct AtStart {
    std::deque<int> waiting;  // queued, oldest first
    int firstOfBatch = 0;     // the first reading of the latest batch
    int batchAge = 0;         // ticks since that batch
};

// What a periodic run stores, from the readings at its start and the readings
// of each tick: at a 0.1 s cycle each reading once, in order, and everything
// read by the stop; at a longer one every `gap` ticks the first reading of
// the latest batch, when that came within the cycle.
std::vector<int> periodic_samples(const TickWatch& watch, AtStart at, int startTick, int endTick, int gap) {
    std::vector<int> samples;
    for (int t = startTick; t < endTick; ++t) {
        const std::vector<int>& batch = watch.readingsByTick[static_cast<size_t>(t)];
        if (!batch.empty()) at.firstOfBatch = batch.front(), at.batchAge = 0;
        for (int reading : batch) at.waiting.push_back(reading);
        if ((t - startTick + 1) % gap == 0) {
            if (gap == 1) samples.insert(samples.end(), at.waiting.begin(), at.waiting.end());
            else if (at.batchAge < gap) samples.push_back(at.firstOfBatch);
            at.waiting.clear();
        }
        ++at.batchAge;
    }
    if (gap == 1) samples.insert(samples.end(), at.waiting.begin(), at.waiting.end());
    return samples;
}

// The fourteen header lines of a DC x1 file; `run` holds lines 6 to 12.
QStringList header(const QString& fileName, const QStringList& run) {
    // The name holds the start: R240303-0905-07.csv
    const QString start = QString("Start Time:,20%1.%2.%3 %4:%5,")
                              .arg(fileName.mid(1, 2), fileName.mid(3, 2), fileName.mid(5, 2),
                                   fileName.mid(8, 2), fileName.mid(10, 2));
    return QStringList{"VX-350lab Tesla Meter measured data file,", QString(45, '*') + ",", start,
                       "Unit:,  mT[milli-Tesla],", "Mode:, DCx1,"} +
           run + QStringList{QString(35, '*') + ",", "[No.],[Polarity],[value-mT],[Judgment],[Mark],"};
}

QString max_line(const std::vector<int>& readings) {
    return "MAX value:, [N]" + mT(*std::max_element(readings.begin(), readings.end())) + " [mT],";
}

QString sample_line(int number, int reading, const QString& judgment, const QString& mark) {
    return QString(" %1, N , %2 , %3, %4,").arg(number).arg(mT(reading), judgment, mark);
}

const QString kHyphens = QString(31, '-') + ",";

}  // namespace

class LiveRecordingTest : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<SimMeter> meter;
    std::unique_ptr<LiveMonitor> monitor;

    // A periodic run of `runTicks` ticks at the cycle typed as `cycle`; its
    // file must hold every sample the readings call for, in order.
    void recordPeriodicRun(const QString& cycle, int gap, int runTicks) {
        LiveMonitor& m = *monitor;
        m.enterValue(NUM_RECORD_CYCLE, cycle);
        QCOMPARE(m.value(NUM_RECORD_CYCLE), cycle.toFloat());

        const int startTick = m.watch.ticks();
        m.click(SW_RECORD);
        // The run begins with the readings of the latest batch waiting.
        auto stored = [](const TakenReading& taken) { return encode_sample(sample_of(taken.reading, false)); };
        Readings readings = m.session->readings();
        AtStart at{{}, stored(readings.firstOfLatestBatch), readings.ticksSinceLatestBatch};
        for (TakenReading taken; take_oldest_reading(readings, taken);) at.waiting.push_back(stored(taken));
        QCOMPARE(m.text(CAPTION_RECORD_ACTION), QString("STOP"));
        QVERIFY(!m.enabled(SW_HOLD) && !m.enabled(CHECK_TRIG_ONLY));
        QVERIFY(m.waitFor([&] { return m.watch.ticks() >= startTick + runTicks; }, runTicks * 200));
        m.click(SW_RECORD);
        const int endTick = m.watch.ticks();
        QCOMPARE(m.text(CAPTION_RECORD_ACTION), QString("START"));
        QVERIFY(m.enabled(SW_HOLD) && m.enabled(CHECK_TRIG_ONLY));

        const std::vector<int> samples = periodic_samples(m.watch, at, startTick, endTick, gap);
        const int count = static_cast<int>(samples.size());
        // The meter's pace: no tick without a new reading adds one.
        QVERIFY(count > (endTick - startTick) / gap / 2);
        QCOMPARE(m.text(DISPLAY_DATA_COUNT), QString::number(count));
        const QString name = m.text(DISPLAY_FILE_NAME);
        QCOMPARE(m.dataFiles(), QStringList{name});
        QVERIFY(name.startsWith('R'));

        const int seconds = gap * count / 10;
        const QString measured = QString("Measured Time:,%1 [Min] %2 [Sec],").arg(seconds / 60).arg(seconds % 60);
        QStringList expected = header(name, {"Record Cycle:," + cycle + " [SEC],",
                                             QString("Data Counts:,%1,").arg(count), measured, max_line(samples),
                                             "Judgment:,disable,", kHyphens, kHyphens});
        for (int i = 0; i < count; ++i)
            expected << sample_line(i + 1, samples[static_cast<size_t>(i)], "   ", "   ");
        const QStringList lines = m.fileLines(name);
        QCOMPARE(lines.size(), expected.size());
        for (int i = 0; i < lines.size(); ++i) QCOMPARE(lines[i], expected[i]);
    }

private slots:
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        meter = std::make_unique<SimMeter>(dir->path());
        QVERIFY(meter->start({"--counter"}));
        monitor = std::make_unique<LiveMonitor>(dir->path() + "/data");
        QVERIFY(monitor->start(meter->link()));
        // Readings flow, and a batch brought two: from now on both first entries
        // that a 0.1 s cycle takes hold readings.
        const auto& ticks = monitor->watch.readingsByTick;
        QVERIFY(monitor->waitFor([&] {
            return monitor->enabled(SW_RECORD) &&
                   std::any_of(ticks.begin(), ticks.end(), [](const auto& batch) { return batch.size() >= 2; });
        }));
    }
    void cleanup() {
        monitor.reset();
        meter.reset();
        dir.reset();
    }

    void periodicRunAtOneTenthTakesEveryReadingOnceInOrder() { recordPeriodicRun("0.1", 1, 25); }

    void periodicRunAtOneSecond() { recordPeriodicRun("1.0", 10, 35); }

    void triggerOnlyRunCapturesWithF9AndRightClickAndJudgesThem() {
        LiveMonitor& m = *monitor;
        m.click(CHECK_JUDGMENT);
        QVERIFY(m.checked(CHECK_JUDGMENT));
        // A limit two seconds of readings ahead: the first capture is within, a later one beyond it.
        const int limit = m.watch.latestReading() + 20;
        m.enterValue(NUM_MAX, mT(limit));
        QCOMPARE(m.value(NUM_MAX), mT(limit).toFloat());
        m.click(CHECK_TRIG_ONLY);
        QVERIFY(m.checked(CHECK_TRIG_ONLY));

        m.click(SW_RECORD);
        QVERIFY(m.waitFor([&] { return m.showsImage(SW_TRIGGER, "trigger-lit.png"); }));  // armed: it blinks

        m.key(Qt::Key_F9);
        const int within = m.watch.readingAtPanelEvents.back();
        QCOMPARE(m.text(DISPLAY_CAPTURE), mT(within));
        QVERIFY(m.lit(INDICATOR_OK, kBlue) && m.lit(INDICATOR_NG, kGrey));
        QVERIFY(m.lit(INDICATOR_CAPTURE_N, kBlue));
        QCOMPARE(m.text(DISPLAY_DATA_COUNT), QString("1"));

        QVERIFY(m.waitFor([&] { return m.watch.latestReading() > limit; }));
        m.rightClick();
        const int beyond = m.watch.readingAtPanelEvents.back();
        QCOMPARE(m.text(DISPLAY_CAPTURE), mT(beyond));
        QVERIFY(m.lit(INDICATOR_NG, kRed) && m.lit(INDICATOR_OK, kGrey));
        m.key(Qt::Key_F8);
        QCOMPARE(m.text(DISPLAY_DATA_COUNT), QString("2"));

        m.click(SW_RECORD);
        QCOMPARE(m.text(CAPTION_RECORD_ACTION), QString("START"));
        QVERIFY(m.showsImage(SW_TRIGGER, "trigger.png"));
        // Disarmed again as before the run: F9 captures nothing.
        QVERIFY(m.waitFor([&] { return m.watch.latestReading() != beyond; }));
        m.key(Qt::Key_F9);
        QCOMPARE(m.text(DISPLAY_CAPTURE), mT(beyond));

        const QString name = m.text(DISPLAY_FILE_NAME);
        QCOMPARE(m.dataFiles(), QStringList{name});
        const QStringList expected =
            header(name, {"Record Cycle:, Disable,", "Data Counts:,2,", "Measured Time:,Random(Triger only),",
                          max_line({within, beyond}), "Judgment:,enable,",
                          "Jud.min:,0.0 [mT],Jud.max:," + mT(limit) + " [mT],", "Determine POL.:, None,"}) +
            QStringList{sample_line(1, within, "OK ", "T "), sample_line(2, beyond, "NG ", "T ")};
        QCOMPARE(m.fileLines(name), expected);
    }
};

}  // namespace vx::e2e

QTEST_MAIN(vx::e2e::LiveRecordingTest)
#include "live_recording_test.moc"
