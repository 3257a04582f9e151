// The closing frame reaches the meter: a run switches the meter's automatic
// power-off off, and closing the window during the run switches it on again
// with the frame 0xC5. On the real serial backend and a pseudo-terminal,
// with the simulated meter program logging every frame it hears.
#include "tests/e2e/fault_rig.h"

namespace vx::e2e {
namespace {

constexpr int kCloses = 20;
const QString kAutoOffFrame = "02 C5 38";

}  // namespace

class ClosingFrameTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void everyCloseDuringARunDeliversTheClosingFrame() {
        SimMeter meter(dir.path());
        QVERIFY(meter.start({"--value", "123.4"}));
        const auto heard = [&] { return static_cast<int>(meter.commands().count(kAutoOffFrame)); };
        for (int close = 1; close <= kCloses; ++close) {
            LiveMonitor monitor(dir.filePath("data"));
            QVERIFY(monitor.start(meter.link()));
            QVERIFY(meter_ready(monitor));
            // The meter's power-off is on again after the last close, or the run would not switch it off.
            monitor.click(SW_RECORD);
            QVERIFY2(monitor.waitFor([&] { return heard() == 2 * close - 1; }),
                     qPrintable(QString("the run's start, close %1: %2 frames").arg(close).arg(heard())));

            monitor.close();

            QVERIFY2(monitor.waitFor([&] { return heard() == 2 * close; }, 2000),
                     qPrintable(QString("close %1 of %2: the meter heard %3 frames").arg(close).arg(kCloses).arg(heard())));
        }
    }
};

}  // namespace vx::e2e

QTEST_MAIN(vx::e2e::ClosingFrameTest)
#include "closing_frame_test.moc"
