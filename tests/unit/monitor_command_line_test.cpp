/*
 * Turns argument lists into a decision to open a window, print help or the version, or refuse with
 * an error text, and checks each decision. A table covers the refusals and the display rules and
 * compares only the start and the error; two further tests look at the values carried along when a
 * window is to open. Each call is handed its DisplayEnvironment, so a case states the display it
 * assumes. Qt's own options are mixed in throughout, because they share the command line with the
 * program's.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "window/monitor_command_line.h"

namespace vx {
namespace {

// The rows also pin which answer wins when several apply. Help and version are given without a
// display, and wrong usage is told before a missing display: "-frobnicate" with none gives the
// unknown option, not noDisplay.
TEST(MonitorCommandLine, OwnOptionsQtOptionsAndTheDisplay) {
    // In order: an X11 display, a Wayland display, and the platform named by the variable.
    const DisplayEnvironment x11{true, false, ""};
    const DisplayEnvironment none{false, false, ""};
    // The error is compared whole, and is empty in the rows that start a window or print help or
    // the version. The text in what serves only to name a failing row.
    struct Case {
        const char* what;
        std::vector<std::string> args;
        DisplayEnvironment environment;
        MonitorStart start;
        std::string error;
    };
    // Shared by the rows that end in NoDisplay, so a change of the message's wording needs a
    // change here.
    const std::string noDisplay =
        "no display: neither DISPLAY nor WAYLAND_DISPLAY is set; to record without a window, use vx350-record "
        "(see vx350-record --help)";
    // The platform decides whether a display is needed: "offscreen" and "vnc:size=800x600" go
    // without one, "xcb" does not. A list passes if it ends offscreen, and the option outweighs
    // the variable, so "-platform xcb" is refused even with the variable set to offscreen.
    const Case cases[] = {
        {"nothing, on X11", {}, x11, MonitorStart::Window, ""},
        {"nothing, on Wayland", {}, {false, true, ""}, MonitorStart::Window, ""},
        {"help without a display", {"--help"}, none, MonitorStart::Help, ""},
        {"version without a display", {"--version"}, none, MonitorStart::Version, ""},
        {"help after Qt's options", {"-platform", "xcb", "--help"}, none, MonitorStart::Help, ""},
        {"no display", {}, none, MonitorStart::NoDisplay, noDisplay},
        {"a platform that needs one", {"-platform", "xcb"}, none, MonitorStart::NoDisplay, noDisplay},
        {"offscreen by option", {"-platform", "offscreen"}, none, MonitorStart::Window, ""},
        {"offscreen by option with two dashes", {"--platform", "offscreen"}, none, MonitorStart::Window, ""},
        {"vnc with its arguments", {"-platform", "vnc:size=800x600"}, none, MonitorStart::Window, ""},
        {"offscreen by variable", {}, {false, false, "offscreen"}, MonitorStart::Window, ""},
        {"a list that ends offscreen", {}, {false, false, "xcb;offscreen"}, MonitorStart::Window, ""},
        {"the option before the variable", {"-platform", "xcb"}, {false, false, "offscreen"},
         MonitorStart::NoDisplay, noDisplay},
        {"Qt's options with values and switches",
         {"-style", "Fusion", "-geometry", "600x400+0+0", "-reverse", "-stylesheet=a.qss", "-display", ":1"}, x11,
         MonitorStart::Window, ""},
        {"an unknown option", {"--bogus"}, x11, MonitorStart::WrongUsage, "unknown option '--bogus'"},
        {"an unknown option without a display", {"-frobnicate"}, none, MonitorStart::WrongUsage,
         "unknown option '-frobnicate'"},
        {"a Qt option without its value", {"-platform"}, x11, MonitorStart::WrongUsage,
         "--platform: expected a value, got nothing"},
        {"an argument", {"file.csv"}, x11, MonitorStart::WrongUsage, "unexpected argument 'file.csv'"},
        {"--view without its file", {"--view"}, x11, MonitorStart::WrongUsage, "--view: expected a data file, got nothing"},
        {"--demo and --view", {"--demo", "--view", "a.csv"}, x11, MonitorStart::WrongUsage,
         "--demo and --view go one at a time"},
        {"--demo without a display", {"--demo"}, none, MonitorStart::NoDisplay, noDisplay},
        {"a station with a topic's slash", {"--station", "line/1"}, x11, MonitorStart::WrongUsage,
         "--station: a station name takes letters, digits, '-' and '_' only, got 'line/1'"},
        {"a station with a wildcard", {"--station", "#"}, x11, MonitorStart::WrongUsage,
         "--station: a station name takes letters, digits, '-' and '_' only, got '#'"},
        {"an unknown scheme", {"--publish", "http://broker"}, x11, MonitorStart::WrongUsage,
         "--publish: unknown scheme 'http', expected mqtt:// or mqtts://, got 'http://broker'"},
        {"a port out of range", {"--publish", "mqtt://broker:70000"}, x11, MonitorStart::WrongUsage,
         "--publish: the port '70000' is not a number from 1 to 65535, got 'mqtt://broker:70000'"},
        {"a CA for a plain broker", {"--publish", "mqtt://broker", "--publish-ca", "ca.pem"}, x11,
         MonitorStart::WrongUsage, "--publish-ca: needs an mqtts:// broker, got mqtt://broker"},
        {"credentials without a broker", {"--publish-credentials", "secret"}, x11, MonitorStart::WrongUsage,
         "--publish-credentials: goes with --publish, which is missing"},
        {"--publish without its URL", {"--publish"}, x11, MonitorStart::WrongUsage,
         "--publish: expected a broker's URL, got nothing"},
    };
    // EXPECT rather than ASSERT lets the rows after a failed one still run.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const MonitorCommandLine line = read_monitor_command_line(c.args, c.environment);
        EXPECT_EQ(line.start, c.start);
        EXPECT_EQ(line.error, c.error);
    }
}

// The value after a Qt option must be passed over with it. Taken as an argument, "offscreen" or
// "Fusion" would be refused as 'file.csv' is in the table.
TEST(MonitorCommandLine, DemoAndViewAmongQtsOptions) {
    const DisplayEnvironment x11{true, false, ""};
    const MonitorCommandLine demo = read_monitor_command_line({"--demo", "-platform", "offscreen"}, x11);
    EXPECT_EQ(demo.start, MonitorStart::Window);
    EXPECT_TRUE(demo.demo);
    EXPECT_EQ(demo.viewFile, "");
    const MonitorCommandLine view = read_monitor_command_line({"-style", "Fusion", "--view", "T0315A00.csv"}, x11);
    EXPECT_EQ(view.start, MonitorStart::Window);
    EXPECT_FALSE(view.demo);
    EXPECT_EQ(view.viewFile, "T0315A00.csv");
}

TEST(MonitorCommandLine, StationAndPublishingAmongQtsOptions) {
    // No display is given here, so "-platform offscreen" is what allows the window.
    const MonitorCommandLine line = read_monitor_command_line(
        {"--station", "line-2", "-platform", "offscreen", "--publish", "mqtts://broker.lab", "--publish-ca", "ca.pem",
         "--publish-cert", "line-2.pem", "--publish-key", "line-2.key", "--publish-credentials", "broker.cred"},
        {false, false, ""});
    // A refusal stops the test here and prints its reason, since the fields below describe a start
    // that was accepted.
    ASSERT_EQ(line.start, MonitorStart::Window) << line.error;
    EXPECT_EQ(line.station, "line-2");
    // The URL was given without a port; 8883, the usual one for MQTT over TLS, is filled in for
    // mqtts.
    EXPECT_EQ(broker_url(line.publishing.broker), "mqtts://broker.lab:8883");
    EXPECT_EQ(line.publishing.caFile, "ca.pem");
    EXPECT_EQ(line.publishing.certFile, "line-2.pem");
    EXPECT_EQ(line.publishing.keyFile, "line-2.key");
    EXPECT_EQ(line.publishing.credentialsFile, "broker.cred");
}

}  // namespace
}  // namespace vx
