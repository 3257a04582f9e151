/*
 * Checks how a command line becomes a SimOptions: parseSimOptions returns true and fills the
 * struct, or returns false and leaves a message in its error string. The tests go from the bare
 * minimum, over a line with nearly all options, to a table of bad inputs with the exact message
 * for each. Times are typed in seconds and come out in milliseconds.
 */
#include <gtest/gtest.h>

#include "sim_options.h"

namespace vx::sim {
namespace {

TEST(SimOptionsParse, DefaultsPlayAMeterThatIsOnWithTheMovingMagnet) {
    SimOptions o;
    std::string error;
    ASSERT_TRUE(parseSimOptions({"--link", "/tmp/vx"}, o, error)) << error;
    EXPECT_EQ(o.linkPath, "/tmp/vx");
    EXPECT_EQ(o.logPath, "");
    EXPECT_TRUE(o.startOn);
    EXPECT_EQ(o.mode, MeterMode::DcX1);
    EXPECT_FALSE(o.fixedMilliTesla.has_value());
    EXPECT_FALSE(o.counter);
    EXPECT_EQ(o.errorCode.value, 0);
    EXPECT_EQ(o.burstBytes.value, 0);
    EXPECT_EQ(o.silentAtMs, kNever);
    EXPECT_EQ(o.vanishAtMs, kNever);
}

TEST(SimOptionsParse, EveryOptionWithItsTime) {
    SimOptions o;
    std::string error;
    ASSERT_TRUE(parseSimOptions({"--link", "p", "--log", "cmd.log", "--off", "--mode", "ac", "--value",
                                 "-12.5", "--error", "7@1.5", "--bad-check", "3", "--stray", "2@0.25",
                                 "--burst", "300@2", "--silent-at", "4", "--vanish-at", "5.5"},
                                o, error))
        << error;
    EXPECT_EQ(o.logPath, "cmd.log");
    EXPECT_FALSE(o.startOn);
    EXPECT_EQ(o.mode, MeterMode::Ac);
    EXPECT_EQ(o.fixedMilliTesla.value_or(0), -12.5);
    EXPECT_EQ(o.errorCode.value, 7);
    EXPECT_EQ(o.errorCode.fromMs, 1500);
    EXPECT_EQ(o.badCheckEvery.value, 3);
    // Given as a bare 3 without @, the effect starts at 0.
    EXPECT_EQ(o.badCheckEvery.fromMs, 0);
    EXPECT_EQ(o.strayEvery.fromMs, 250);
    EXPECT_EQ(o.burstBytes.value, 300);
    EXPECT_EQ(o.burstBytes.fromMs, 2000);
    EXPECT_EQ(o.silentAtMs, 4000);
    EXPECT_EQ(o.vanishAtMs, 5500);

    // The same struct is filled again. It held -12.5 from the first call, yet --counter is
    // accepted: the exclusion of --value and --counter concerns one command line, not what an
    // earlier call left.
    ASSERT_TRUE(parseSimOptions({"--counter", "--mode", "dc10", "--link", "p"}, o, error)) << error;
    EXPECT_TRUE(o.counter);
    EXPECT_EQ(o.mode, MeterMode::DcX10);
    // --help is accepted alone, although --link is otherwise required.
    ASSERT_TRUE(parseSimOptions({"--help"}, o, error));
    EXPECT_TRUE(o.help);
}

TEST(SimOptionsParse, BadInputNamesTheOptionAndWhatItWanted) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    const std::string timed = ", optionally @SECONDS, got ";
    // Numbers sit just outside the limits, such as 0 and 256 for an error code of 1 to 255. 1e999
    // is well formed but too large for a double, and must be refused like a number with a unit
    // after it.
    const Case cases[] = {
        {{}, "--link PATH is required"},
        {{"--link"}, "--link: expected a path, got nothing"},
        {{"--link", "p", "--mode", "dc3"}, "--mode: expected dc1, dc10 or ac, got 'dc3'"},
        {{"--link", "p", "--value", "12mT"}, "--value: expected a field in mT such as -12.5, got '12mT'"},
        {{"--link", "p", "--value", "1e999"}, "--value: expected a field in mT such as -12.5, got '1e999'"},
        {{"--link", "p", "--error", "0"}, "--error: expected an error code 1 to 255" + timed + "'0'"},
        {{"--link", "p", "--error", "256"}, "--error: expected an error code 1 to 255" + timed + "'256'"},
        {{"--link", "p", "--error", "7@-1"}, "--error: expected an error code 1 to 255" + timed + "'7@-1'"},
        {{"--link", "p", "--burst", "300@"}, "--burst: expected a byte count 1 to 65536" + timed + "'300@'"},
        {{"--link", "p", "--stray", "0"}, "--stray: expected a frame interval 1 or more" + timed + "'0'"},
        {{"--link", "p", "--silent-at", "soon"}, "--silent-at: expected seconds, 0 or more, got 'soon'"},
        {{"--link", "p", "--vanish-at"}, "--vanish-at: expected seconds, 0 or more, got nothing"},
        {{"--link", "p", "--frobnicate"}, "unknown option '--frobnicate' (see --help)"},
        {{"--link", "p", "--value", "5", "--counter"}, "--value and --counter exclude each other"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        // Fresh in each round, so no case sees the options or the message of the one before.
        SimOptions o;
        std::string error;
        EXPECT_FALSE(parseSimOptions(c.args, o, error));
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
}  // namespace vx::sim
