// The real window against the simulated meter: keys clicked in the window,
// the meter's answers shown.
#include "tests/e2e/live_monitor.h"
#include "window/colours.h"

namespace vx::e2e {

class LiveMeterTest : public QObject {
    Q_OBJECT
    // Each test with a meter and data of its own.
    std::unique_ptr<QTemporaryDir> dir;

private slots:
    void init() { dir = std::make_unique<QTemporaryDir>(); }
    void powerOnShowsLoadingThenTheReadingWithItsPolarity() {
        SimMeter meter(dir->path());
        QVERIFY(meter.start({"--off", "--value", "123.4"}));
        LiveMonitor monitor(dir->path() + "/data");
        QVERIFY(monitor.start(meter.link()));
        QVERIFY(monitor.waitFor([&] { return !monitor.enabled(SW_HOLD); }));

        monitor.click(SW_POWER);
        QVERIFY(monitor.waitFor([&] { return monitor.lit(TEXTMSG_LOAD, kOrange); }));
        QVERIFY(monitor.showsImage(SW_POWER, "power.ico"));
        // The loading text blinks until the meter is ready.
        QVERIFY(monitor.waitFor([&] { return monitor.text(TEXTMSG_CUR) == "     "; }));
        QVERIFY(monitor.waitFor([&] { return monitor.text(TEXTMSG_CUR) == "-----"; }));
        QVERIFY(monitor.enabled(SW_POWER));
        QVERIFY(!monitor.enabled(SW_HOLD));

        QVERIFY(monitor.waitFor([&] { return monitor.text(TEXTMSG_CUR) == "123.4"; }));
        QVERIFY(monitor.lit(TEXTMSG_LOAD, kGrey));
        QVERIFY(monitor.lit(TEXTMSG_cN, kBlue));
        QVERIFY(monitor.lit(TEXTMSG_cS, kGrey));
        QVERIFY(monitor.lit(TEXTMSG_REAL, kGreen));
        QVERIFY(monitor.lit(TEXTMSG_DC, kLightBlue));
        QVERIFY(monitor.enabled(SW_HOLD));
        QCOMPARE(meter.commands(), QStringList{"02 C1 3C"});
    }

    void modeStepsThroughDcX10AndAcHoldSwapsTheIndicatorsAndPowerGoesOff() {
        SimMeter meter(dir->path());
        QVERIFY(meter.start({"--value", "-12.5"}));
        LiveMonitor monitor(dir->path() + "/data");
        QVERIFY(monitor.start(meter.link()));
        QVERIFY(monitor.waitFor([&] { return monitor.text(TEXTMSG_CUR) == "12.5"; }));
        QVERIFY(monitor.lit(TEXTMSG_cS, kRed));
        QVERIFY(monitor.lit(TEXTMSG_cN, kGrey));
        QVERIFY(monitor.lit(TEXTMSG_DC, kLightBlue));

        // DC x10: the reading goes blank at once and comes back with two decimals.
        QVERIFY(monitor.pressMeterKey(SW_MODE));
        QCOMPARE(monitor.text(TEXTMSG_CUR), QString(" "));
        QVERIFY(monitor.lit(TEXTMSG_cS, kGrey));
        QVERIFY(monitor.waitFor([&] { return monitor.text(TEXTMSG_CUR) == "12.50"; }));
        QVERIFY(monitor.lit(TEXTMSG_DC10, kLightBlue));
        QVERIFY(monitor.lit(TEXTMSG_DC, kGrey));
        QVERIFY(monitor.lit(TEXTMSG_cS, kRed));

        // AC: a magnitude without polarity, the option boxes only show the choice.
        QVERIFY(monitor.pressMeterKey(SW_MODE));
        QVERIFY(monitor.waitFor([&] { return monitor.lit(TEXTMSG_AC_AUTO, kLightBlue); }));
        QVERIFY(monitor.waitFor([&] { return monitor.text(TEXTMSG_CUR) == "12.50"; }));
        QCOMPARE(monitor.text(TEXTSYM_ACDC), QString("~"));
        QVERIFY(monitor.lit(TEXTMSG_DC10, kGrey));
        QVERIFY(monitor.lit(TEXTMSG_cN, kGrey) && monitor.lit(TEXTMSG_cS, kGrey));
        for (int box : {CKBOX_NS, CKBOX_NONE}) {
            int mode = -1;
            monitor.ui.GetCtrlAttribute(box, ATTR_CTRL_MODE, mode);
            QCOMPARE(mode, CTRL_INDICATOR);
        }

        QVERIFY(monitor.pressMeterKey(SW_HOLD));
        QVERIFY(monitor.waitFor([&] { return monitor.lit(TEXTMSG_HOLD, kGreen); }));
        QVERIFY(monitor.lit(TEXTMSG_REAL, kGrey));
        QVERIFY(monitor.lit(TEXTMSG_AC_AUTO, kLightBlue));
        // MODE is refused in hold: the reading stays and nothing is sent.
        QVERIFY(monitor.pressMeterKey(SW_MODE));
        QCOMPARE(monitor.text(TEXTMSG_CUR), QString("12.50"));
        QVERIFY(monitor.pressMeterKey(SW_HOLD));
        QVERIFY(monitor.waitFor([&] { return monitor.lit(TEXTMSG_REAL, kGreen); }));
        QVERIFY(monitor.lit(TEXTMSG_HOLD, kGrey));

        QVERIFY(monitor.pressMeterKey(SW_POWER));
        QVERIFY(monitor.waitFor([&] { return !monitor.enabled(SW_HOLD); }));
        QVERIFY(monitor.showsImage(SW_POWER, "power2.ico"));
        QCOMPARE(monitor.text(TEXTMSG_CUR), QString(" "));
        for (int indicator : {TEXTMSG_REAL, TEXTMSG_AC_AUTO, TEXTMSG_cN, TEXTMSG_cS})
            QVERIFY(monitor.lit(indicator, kGrey));
        QVERIFY(!monitor.enabled(SW_MODE) && !monitor.enabled(SW_RECORD));
        QVERIFY(monitor.enabled(SW_POWER));

        const QStringList sent = {"02 C4 39", "02 C4 39", "02 C2 3B", "02 C2 3B", "02 C1 3C"};
        QCOMPARE(meter.commands(), sent);
    }
};

}  // namespace vx::e2e

QTEST_MAIN(vx::e2e::LiveMeterTest)
#include "live_meter_test.moc"
