/*
 * Checks how the recorder's command line becomes options, and how a wrong one is answered. The
 * first tests read arguments into RecordOptions and compare values or the exact error text. A
 * further one sets up a session that has seen two meter modes, since some limits can be judged
 * only once the mode is known, and confirms that accepted limits survive in the session. The last
 * one holds the usage text against the list of options.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/record_options.h"
#include "link/frame.h"
#include "meter/measure_mode.h"
#include "tests/support/fakes.h"

namespace vx {
namespace {

// For arguments that must be accepted. A refusal is recorded with its message, yet the options are
// still returned, because a fatal assertion cannot be used in a function that returns a value.
RecordOptions read(const std::vector<std::string>& args) {
    RecordOptions options;
    std::string error;
    EXPECT_EQ(read_record_options(args, options, error), OptionsRead::Fine) << error;
    return options;
}

TEST(RecordOptions, DefaultsRecordEverySecondUntilStopped) {
    const RecordOptions o = read({});
    EXPECT_EQ(o.run.cycleSeconds, 1.0f);
    EXPECT_FALSE(o.judgment.on);
    EXPECT_FALSE(o.run.triggerOnly || o.judgment.byPolarity || o.zero || o.reconnect || o.noWait || o.quiet);
    // Both are optionals: empty means that neither a time nor a number of samples ends the run.
    EXPECT_FALSE(o.durationMs || o.samples);
    EXPECT_EQ(o.port, "");
    EXPECT_EQ(o.directory, "");
}

TEST(RecordOptions, ValuesAreTakenAsTheWindowHoldsThem) {
    struct Case {
        std::vector<std::string> args;
        float cycle;
        std::optional<int64_t> durationMs;
        std::optional<int64_t> samples;
    };
    const Case cases[] = {
        {{"--cycle", "0.1"}, 0.1f, {}, {}},
        {{"--cycle=60"}, 60.0f, {}, {}},
        {{"--cycle", "2.50"}, 2.5f, {}, {}},
        {{"--cycle", ".7"}, 0.7f, {}, {}},
        {{"--duration", "90"}, 1.0f, 90000, {}},
        {{"--duration", "90s"}, 1.0f, 90000, {}},
        {{"--duration", "5m"}, 1.0f, 300000, {}},
        {{"--duration=2h"}, 1.0f, 7200000, {}},
        {{"--duration", "1.5h"}, 1.0f, 5400000, {}},
        {{"--duration", "0.2s"}, 1.0f, 200, {}},
        {{"--samples", "12005"}, 1.0f, {}, 12005},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front() + " " + c.args.back());
        const RecordOptions o = read(c.args);
        // Compared without tolerance, so the text must give the very float that the literal gives.
        EXPECT_EQ(o.run.cycleSeconds, c.cycle);
        EXPECT_EQ(o.durationMs, c.durationMs);
        EXPECT_EQ(o.samples, c.samples);
    }
}

TEST(RecordOptions, EveryOptionTogether) {
    const RecordOptions o = read({"--port", "/dev/ttyUSB3", "--dir=/srv/lab", "--trigger-only", "--judge", "-12.5:40.25",
                                  "--polarity", "--zero", "--reconnect", "--no-wait", "--quiet"});
    EXPECT_EQ(o.port, "/dev/ttyUSB3");
    EXPECT_EQ(o.directory, "/srv/lab");
    EXPECT_TRUE(o.run.triggerOnly && o.judgment.byPolarity && o.zero && o.reconnect && o.noWait && o.quiet);
    EXPECT_TRUE(o.judgment.on);
    EXPECT_EQ(o.judgment.minimum, -12.5f);
    EXPECT_EQ(o.judgment.maximum, 40.25f);
    // The finer of the two limits sets the decimals: -12.5 has one and 40.25 has two, so two are
    // kept.
    EXPECT_EQ(o.limitDecimals, 2);
    // Help ends the reading at once: the unknown option behind it is not reported.
    EXPECT_TRUE(read({"--help", "--bogus"}).help);
    EXPECT_TRUE(read({"--version"}).version);
}

// The whole message is compared, so a changed word in the program needs the same change here. A
// missing value is reported as nothing, an empty one as a pair of quotes.
TEST(RecordOptions, BadInputNamesTheOptionAndWhatItTakes) {
    struct Case {
        std::vector<std::string> args;
        OptionsRead outcome;
        std::string error;
    };
    // Beginnings shared by several rows; each row adds the value as the message quotes it.
    const std::string cycle = "--cycle: expected seconds from 0.1 to 60 in tenths, got ";
    const std::string judge = "--judge: expected limits MIN:MAX in mT such as 10:50, with at most two decimals, got ";
    const std::string duration = "--duration: expected a time above 0 such as 90, 90s, 5m or 2h, got ";
    const OptionsRead bad = OptionsRead::BadValue;
    // Limits that cannot be read are quoted as typed. Once read, they are written with the
    // decimals of the finer one, so 10:3000.5 comes back as 10.0:3000.5. The lowest limit depends
    // on --polarity, which is why -5:10 is refused without it and -3001:10 even with it.
    const Case cases[] = {
        {{"--cycle", "0.05"}, bad, cycle + "'0.05'"},
        {{"--cycle", "61"}, bad, cycle + "'61'"},
        {{"--cycle", "0.15"}, bad, cycle + "'0.15'"},
        {{"--cycle", "1e1"}, bad, cycle + "'1e1'"},
        {{"--cycle"}, bad, cycle + "nothing"},
        {{"--duration", "abc"}, bad, duration + "'abc'"},
        {{"--duration", "0"}, bad, duration + "'0'"},
        {{"--duration", "-5m"}, bad, duration + "'-5m'"},
        {{"--duration", "5d"}, bad, duration + "'5d'"},
        {{"--duration", "m"}, bad, duration + "'m'"},
        {{"--samples", "0"}, bad, "--samples: expected a whole number, 1 or more, got '0'"},
        {{"--samples", "2.5"}, bad, "--samples: expected a whole number, 1 or more, got '2.5'"},
        // Control characters are shown, never sent to the terminal.
        {{"--samples", "1\x1b[2J\n"}, bad, "--samples: expected a whole number, 1 or more, got '1\\x1B[2J\\x0A'"},
        {{"--judge", "10"}, bad, judge + "'10'"},
        {{"--judge", "a:b"}, bad, judge + "'a:b'"},
        {{"--judge", "10.005:20"}, bad, judge + "'10.005:20'"},
        {{"--judge", "50:10"}, bad, "--judge: MIN must not be above MAX, got '50:10'"},
        {{"--judge", "-5:10"}, bad, "--judge: limits from 0 to 3000 mT, or from -3000 with --polarity, got '-5:10'"},
        {{"--judge", "-3001:10", "--polarity"}, bad, "--judge: limits from -3000 to 3000 mT, got '-3001:10'"},
        {{"--judge", "10:3000.5"}, bad,
         "--judge: limits from 0 to 3000 mT, or from -3000 with --polarity, got '10.0:3000.5'"},
        {{"--polarity"}, bad, "--polarity: judges against the limits of --judge, which is missing"},
        {{"--trigger-only", "--cycle", "2"}, bad, "--cycle: a trigger-only run takes no periodic samples"},
        {{"--port", ""}, bad, "--port: expected a path, got ''"},
        {{"--zero=yes"}, bad, "--zero: takes no value, got 'yes'"},
        {{"--frobnicate"}, OptionsRead::UnknownOption, "unknown option '--frobnicate'"},
        {{"-z"}, OptionsRead::UnknownOption, "unknown option '-z'"},
        {{"now"}, OptionsRead::UnknownOption, "unexpected argument 'now'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        RecordOptions o;
        std::string error;
        EXPECT_EQ(read_record_options(c.args, o, error), c.outcome);
        EXPECT_EQ(error, c.error);
    }
}

// A session as the recorder holds it, its meter reported in `before` and
// then in `mode`: in AC x1 the limits keep the range the session holds.
struct MeterSession {
    test::FakeSerial com;
    test::FixedClock clock;
    test::MemoryFiles files;
    // Members are initialised in the order of their declaration, so the port, clock and files
    // handed over here must stay above this line.
    std::unique_ptr<Session> session = std::make_unique<Session>(SessionServices{com, clock, files});

    // Delivers one status frame with the meter on; extra adds further status flags to the mode.
    void report(uint8_t mode, uint8_t extra = 0) {
        test::parse_batch(*session, test::statusFrame(test::onFlags(mode, extra)));
    }
};

// The check needs the judgment the session holds as well as the mode, because the same limits can
// fit or fail in AC x1 depending on what came before. For example 0:2000 fits after DC x1, where
// the range goes to 3000.0, but not after AC x10, where it ends at 1500.00.
TEST(RecordOptions, TheJudgmentMustFitTheMetersModeAsTheSessionWouldHoldIt) {
    struct Case {
        std::vector<std::string> args;
        uint8_t before;     // the mode the meter was in first
        bool heldBySign;    // the session judged signed values then
        uint8_t mode;
        std::string error;  // empty: fits
    };
    const std::string ac = "--judge: in AC the limits go ";
    // Range and step are both tested: in DC x10, 0:3000 goes beyond 300.00, while in DC x1, 1.25
    // fails for its second decimal although it lies well inside the range.
    const Case cases[] = {
        {{}, MODE_AC_X10, false, MODE_AC_X10, ""},
        {{"--judge", "0:3000"}, MODE_DC_X1, false, MODE_DC_X1, ""},
        {{"--judge", "0:3000"}, MODE_DC_X1, false, MODE_DC_X10,
         "--judge: in DC x10 the limits go from 0.00 to 300.00 mT in steps of 0.01 mT, got '0:3000'"},
        {{"--judge", "-300:300", "--polarity"}, MODE_DC_X1, false, MODE_DC_X10, ""},
        {{"--judge", "-300.5:300", "--polarity"}, MODE_DC_X1, false, MODE_DC_X10,
         "--judge: in DC x10 the limits go from -300.00 to 300.00 mT in steps of 0.01 mT, got '-300.5:300.0'"},
        {{"--judge", "1.25:2"}, MODE_DC_X10, false, MODE_DC_X1,
         "--judge: in DC x1 the limits go from 0.0 to 3000.0 mT in steps of 0.1 mT, got '1.25:2.00'"},
        {{"--judge", "0:1500.5"}, MODE_AC_X1, false, MODE_AC_X10,
         ac + "from 0.00 to 1500.00 mT in steps of 0.01 mT, got '0.0:1500.5'"},
        {{"--judge", "0:10", "--polarity"}, MODE_DC_X1, false, MODE_AC_X10,
         "--polarity: judges DC only, and the meter measures AC"},
        // AC x1 keeps the range of the mode before it, and the polarity chosen.
        {{"--judge", "1.25:1500"}, MODE_AC_X10, false, MODE_AC_X1, ""},
        {{"--judge", "1.25:1500"}, MODE_DC_X1, false, MODE_AC_X1,
         ac + "from 0.0 to 3000.0 mT in steps of 0.1 mT, got '1.25:1500.00'"},
        {{"--judge", "0:2000"}, MODE_AC_X10, false, MODE_AC_X1,
         ac + "from 0.00 to 1500.00 mT in steps of 0.01 mT, got '0:2000'"},
        {{"--judge", "0:2000"}, MODE_DC_X1, false, MODE_AC_X1, ""},
        {{"--judge", "0:1500"}, MODE_AC_X1, false, MODE_AC_X1, ""},
        {{"--judge", "-12.5:40", "--polarity"}, MODE_DC_X1, false, MODE_AC_X1, ""},
        {{"--judge", "10.25:50"}, MODE_DC_X10, true, MODE_AC_X1, ""},
        {{"--judge", "10.25:50"}, MODE_DC_X1, true, MODE_AC_X1,
         ac + "from 0.0 to 3000.0 mT in steps of 0.1 mT, got '10.25:50.00'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args) + " in mode " + std::to_string(c.mode) + " after " +
                     std::to_string(c.before) + (c.heldBySign ? " judged by sign" : ""));
        MeterSession meter;
        meter.report(c.before);
        // Has to come between the two reports: the session must already judge by sign when the
        // second mode arrives.
        if (c.heldBySign) meter.session->judgeSignedValues();
        // The hold flag sets this status apart from the one before and from the plain one sent
        // later, even in rows where the mode does not change.
        meter.report(c.mode, STATUS_HOLD);
        const RecordOptions options = read(c.args);
        // Makes sure the session took the mode over; otherwise the check below would compare
        // against limits of another mode.
        ASSERT_EQ(meter.session->meter().mode, c.mode);
        EXPECT_EQ(check_options_for_mode(options, c.mode, meter.session->judgment()), c.error);

        // What fits, the session keeps as given, through the next report of the mode too.
        if (!c.error.empty()) continue;
        meter.session->setJudgment(options.judgment);
        // A repeated status must not reset or clamp limits that were accepted for this mode, so
        // the four fields below are compared only after it.
        meter.report(c.mode);
        const Judgment& held = meter.session->judgment();
        EXPECT_EQ(held.on, options.judgment.on);
        EXPECT_EQ(held.byPolarity, options.judgment.byPolarity);
        EXPECT_EQ(held.minimum, options.judgment.minimum);
        EXPECT_EQ(held.maximum, options.judgment.maximum);
    }
}

// Looks for each option together with the name of its value, so a renamed placeholder is noticed
// too.
TEST(RecordOptions, TheUsageListsEveryOptionOfTheTable) {
    const std::string usage = record_usage();
    for (const char* option : {"--port PATH", "--dir DIR", "--cycle SECONDS", "--trigger-only", "--judge MIN:MAX",
                               "--polarity", "--duration TIME", "--samples N", "--zero", "--reconnect", "--no-wait",
                               "--quiet", "--help", "--version"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    // rfind with position 0 can match only at the very start, which makes this a test for the
    // prefix and leaves the version behind it open.
    EXPECT_EQ(record_version().rfind("vx350-record ", 0), 0u);
}

}  // namespace
}  // namespace vx
