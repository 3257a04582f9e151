// The real window against the simulated meter: keys clicked in the window,
// the meter's answers shown.
#include "tests/e2e/live_monitor.h"
#include "window/colours.h"

namespace vx::e2e {

class LiveMeterTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void powerOnShowsLoadingThenTheReadingWithItsPolarity() {
        SimMeter meter(dir.path());
        QVERIFY(meter.start({"--off", "--value", "123.4"}));
        LiveMonitor monitor(dir.path() + "/data");
        QVERIFY(monitor.start(meter.link()));
        QVERIFY(monitor.waitFor([&] { return !monitor.enabled(SW_HOLD); }));

        monitor.click(SW_POWER);
        QVERIFY(monitor.waitFor([&] { return monitor.lit(TEXTMSG_LOAD, kOrange); }));
        QVERIFY(monitor.waitFor([&] { return monitor.text(TEXTMSG_CUR) == "     "; }));
        QVERIFY(monitor.waitFor([&] { return monitor.text(TEXTMSG_CUR) == "123.4"; }));
        QVERIFY(monitor.lit(TEXTMSG_cN, kBlue));
        QVERIFY(monitor.lit(TEXTMSG_REAL, kGreen));
        QVERIFY(monitor.lit(TEXTMSG_DC, kLightBlue));
        QVERIFY(monitor.enabled(SW_HOLD));
        QCOMPARE(meter.commands(), QStringList{"02 C1 3C"});
    }
};

}  // namespace vx::e2e

QTEST_MAIN(vx::e2e::LiveMeterTest)
#include "live_meter_test.moc"
