// The real window against the simulated meter: keys clicked in the window,
// the meter's answers shown.
#include "tests/e2e/live_monitor.h"
#include "window/colours.h"

namespace vx::e2e {

// Each test starts a simulated meter and a monitor on its link, clicks the window's keys and polls
// the controls until the meter's answer shows. At the end it compares the meter's command log with
// the keys pressed, so a command sent twice or one that should have been held back fails the test
// too. Checks without a wait cover what the window must show at once.
class LiveMeterTest : public QObject {
    Q_OBJECT
    // Each test with a meter and data of its own.
    std::unique_ptr<QTemporaryDir> dir;

private slots:
    // Runs before every test. The previous test's meter and monitor are locals and already gone
    // when their folder is removed here.
    void init() { dir = std::make_unique<QTemporaryDir>(); }
    void powerOnShowsLoadingThenTheReadingWithItsPolarity() {
        SimMeter meter(dir->path());
        // The meter starts switched off, so the test sees the whole way from the POWER click to
        // the first reading.
        QVERIFY(meter.start({"--off", "--value", "123.4"}));
        LiveMonitor monitor(dir->path() + "/data");
        QVERIFY(monitor.start(meter.link()));
        QVERIFY(monitor.waitFor([&] { return !monitor.enabled(SW_HOLD); }));

        monitor.click(SW_POWER);
        QVERIFY(monitor.waitFor([&] { return monitor.lit(INDICATOR_LOADING, kOrange); }));
        QVERIFY(monitor.showsImage(SW_POWER, "power-on.png"));
        // The loading text blinks until the meter is ready.
        QVERIFY(monitor.waitFor([&] { return monitor.text(DISPLAY_READING) == "     "; }));
        QVERIFY(monitor.waitFor([&] { return monitor.text(DISPLAY_READING) == "-----"; }));
        QVERIFY(monitor.enabled(SW_POWER));
        QVERIFY(!monitor.enabled(SW_HOLD));

        QVERIFY(monitor.waitFor([&] { return monitor.text(DISPLAY_READING) == "123.4"; }));
        QVERIFY(monitor.lit(INDICATOR_LOADING, kGrey));
        QVERIFY(monitor.lit(INDICATOR_READING_N, kBlue));
        QVERIFY(monitor.lit(INDICATOR_READING_S, kGrey));
        QVERIFY(monitor.lit(INDICATOR_REAL, kGreen));
        QVERIFY(monitor.lit(INDICATOR_DC, kLightBlue));
        QVERIFY(monitor.enabled(SW_HOLD));
        // One click, one command: the waiting and blinking in between must not have sent another.
        QCOMPARE(meter.commands(), QStringList{"02 C1 3C"});
    }

    void modeStepsThroughDcX10AndAcHoldSwapsTheIndicatorsAndPowerGoesOff() {
        SimMeter meter(dir->path());
        // A negative value shows as the magnitude 12.5, its sign only as the red S indicator.
        QVERIFY(meter.start({"--value", "-12.5"}));
        LiveMonitor monitor(dir->path() + "/data");
        QVERIFY(monitor.start(meter.link()));
        QVERIFY(monitor.waitFor([&] { return monitor.text(DISPLAY_READING) == "12.5"; }));
        QVERIFY(monitor.lit(INDICATOR_READING_S, kRed));
        QVERIFY(monitor.lit(INDICATOR_READING_N, kGrey));
        QVERIFY(monitor.lit(INDICATOR_DC, kLightBlue));

        // DC x10: the reading goes blank at once and comes back with two decimals.
        QVERIFY(monitor.pressMeterKey(SW_MODE));
        // Checked without a wait: the click itself must blank the old reading, before an answer in
        // the new range can come.
        QCOMPARE(monitor.text(DISPLAY_READING), QString(" "));
        QVERIFY(monitor.lit(INDICATOR_READING_S, kGrey));
        QVERIFY(monitor.waitFor([&] { return monitor.text(DISPLAY_READING) == "12.50"; }));
        QVERIFY(monitor.lit(INDICATOR_DC10, kLightBlue));
        QVERIFY(monitor.lit(INDICATOR_DC, kGrey));
        QVERIFY(monitor.lit(INDICATOR_READING_S, kRed));

        // AC: a magnitude without polarity, the option boxes only show the choice.
        QVERIFY(monitor.pressMeterKey(SW_MODE));
        QVERIFY(monitor.waitFor([&] { return monitor.lit(INDICATOR_AC, kLightBlue); }));
        QVERIFY(monitor.waitFor([&] { return monitor.text(DISPLAY_READING) == "12.50"; }));
        QCOMPARE(monitor.text(SYMBOL_AC_DC), QString("~"));
        QVERIFY(monitor.lit(INDICATOR_DC10, kGrey));
        QVERIFY(monitor.lit(INDICATOR_READING_N, kGrey) && monitor.lit(INDICATOR_READING_S, kGrey));
        for (int box : {OPTION_POLARITY, OPTION_MAGNITUDE}) {
            int mode = -1;
            monitor.ui.getAttribute(box, ATTR_CONTROL_MODE, mode);
            QCOMPARE(mode, CONTROL_INDICATOR);
        }

        QVERIFY(monitor.pressMeterKey(SW_HOLD));
        QVERIFY(monitor.waitFor([&] { return monitor.lit(INDICATOR_HOLD, kGreen); }));
        QVERIFY(monitor.lit(INDICATOR_REAL, kGrey));
        // Hold swaps only REAL and HOLD; the range indicator stays as it was.
        QVERIFY(monitor.lit(INDICATOR_AC, kLightBlue));
        // MODE is refused in hold: the reading stays and nothing is sent.
        QVERIFY(monitor.pressMeterKey(SW_MODE));
        QCOMPARE(monitor.text(DISPLAY_READING), QString("12.50"));
        QVERIFY(monitor.pressMeterKey(SW_HOLD));
        QVERIFY(monitor.waitFor([&] { return monitor.lit(INDICATOR_REAL, kGreen); }));
        QVERIFY(monitor.lit(INDICATOR_HOLD, kGrey));

        QVERIFY(monitor.pressMeterKey(SW_POWER));
        // HOLD going disabled is the sign that the window has taken the meter as off; the checks
        // that follow need that state.
        QVERIFY(monitor.waitFor([&] { return !monitor.enabled(SW_HOLD); }));
        QVERIFY(monitor.showsImage(SW_POWER, "power-off.png"));
        QCOMPARE(monitor.text(DISPLAY_READING), QString(" "));
        for (int indicator : {INDICATOR_REAL, INDICATOR_AC, INDICATOR_READING_N, INDICATOR_READING_S})
            QVERIFY(monitor.lit(indicator, kGrey));
        QVERIFY(!monitor.enabled(SW_MODE) && !monitor.enabled(SW_RECORD));
        // POWER stays usable, as it is the key that turns the meter on again.
        QVERIFY(monitor.enabled(SW_POWER));

        // Six key presses but five commands: MODE twice, HOLD twice and POWER. The MODE pressed
        // during hold would show as a third 02 C4 39 between the two 02 C2 3B.
        const QStringList sent = {"02 C4 39", "02 C4 39", "02 C2 3B", "02 C2 3B", "02 C1 3C"};
        QCOMPARE(meter.commands(), sent);
    }
};

}  // namespace vx::e2e

// QTEST_MAIN creates the application object before the tests run, which the window's widgets need.
QTEST_MAIN(vx::e2e::LiveMeterTest)
#include "live_meter_test.moc"
