/*
 * Checks the reading of command lines, first on a small table of options made for the purpose and
 * then through the readers of three programs. For the table, given_text turns a whole result into
 * one string, so that a single comparison covers the options, their order and values, and the
 * error. The usage text comes from the same table. The last test gives the recorder, the collector
 * and the monitor window options in the --name=value form and looks at the fields they fill.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/record_options.h"
#include "options/command_line.h"
#include "publish/collect_options.h"
#include "window/monitor_command_line.h"

namespace vx {
namespace {

// A null value name marks a switch, and a null help text keeps an option out of the usage. The
// fourth text replaces the value name in "expected ..., got nothing". "publish" is also the
// beginning of two other names, which the cases on abbreviations rely on.
constexpr OptionRow kTable[] = {
    {"publish", "URL", "where to publish"},
    {"publish-ca", "FILE", "its CA"},
    {"publish-cert", "FILE", "its certificate"},
    {"quiet", nullptr, "say less"},
    {"help", nullptr, "this text"},
    {"platform", "NAME", nullptr, "a platform"},
};

std::string given_text(const CommandLine& line) {
    std::string text;
    // given.option is an index into the table used for reading, so only results read with kTable
    // may be passed in. A switch gives "quiet=;", just like an option with an empty value.
    for (const GivenOption& given : line.given) text += std::string(kTable[given.option].name) + "=" + given.value + ";";
    // An error hides the options read before it: "--quiet file.csv" gives the error alone.
    return line.error.empty() ? text : "error: " + line.error + (line.unknownOption ? " (unknown)" : "");
}

TEST(CommandLine, ReadsEveryFormAndNamesWhatIsWrong) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string read;
    };
    // "--publish-c" fits both publish-ca and publish-cert and is refused, one more letter decides
    // it, and "--publish" is exact and needs no deciding. An option that takes a value takes the
    // next argument even if it begins with a dash, so "-x" becomes the platform.
    const Case cases[] = {
        {"a value after its option", {"--publish", "mqtt://a"}, "publish=mqtt://a;"},
        {"a value after '='", {"--publish=mqtt://a", "--quiet"}, "publish=mqtt://a;quiet=;"},
        {"an empty value after '='", {"--publish="}, "publish=;"},
        {"a value that starts with a dash", {"--platform", "-x"}, "platform=-x;"},
        {"an unambiguous abbreviation", {"--qu", "--publish-ce", "c.pem"}, "quiet=;publish-cert=c.pem;"},
        {"the exact name among longer ones", {"--publish", "u"}, "publish=u;"},
        {"-h", {"-h"}, "help=;"},
        {"help ends the reading", {"--help", "--bogus"}, "help=;"},
        {"an ambiguous abbreviation", {"--publish-c", "x"},
         "error: ambiguous option '--publish-c': --publish-ca, --publish-cert (unknown)"},
        {"an unknown option", {"--bogus"}, "error: unknown option '--bogus' (unknown)"},
        {"an unknown short option", {"-z"}, "error: unknown option '-z' (unknown)"},
        {"a missing value", {"--publish"}, "error: --publish: expected URL, got nothing"},
        {"a missing value, said as the table says it", {"--platform"}, "error: --platform: expected a platform, got nothing"},
        {"a switch with a value", {"--quiet=yes"}, "error: --quiet: takes no value, got 'yes'"},
        {"an argument", {"--quiet", "file.csv"}, "error: unexpected argument 'file.csv' (unknown)"},
        {"an argument after --", {"--", "--quiet"}, "error: unexpected argument '--quiet' (unknown)"},
        {"control characters shown, not sent", {"--b\x1b[2J"}, "error: unknown option '--b\\x1B[2J' (unknown)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(given_text(read_command_line(kTable, c.args)), c.read);
    }
    // Read twice, as a fuzzer or a test does: nothing of the first reading stays.
    EXPECT_EQ(given_text(read_command_line(kTable, {"--quiet"})), "quiet=;");
}

TEST(CommandLine, OneDashTakesLongNamesWhereQtsOptionsAllowIt) {
    const CommandLine line = read_command_line(kTable, {"-platform", "offscreen", "-quiet"}, OptionDashes::OneOrTwo, false);
    EXPECT_EQ(given_text(line), "platform=offscreen;quiet=;");
    // By default one dash introduces a single letter, so "-platform" already fails at its "-p".
    EXPECT_EQ(given_text(read_command_line(kTable, {"-platform", "offscreen"})), "error: unknown option '-p' (unknown)");
}

TEST(CommandLine, TheUsageListsTheListedOptionsOnly) {
    // The 20 is the column where the descriptions start: "  --publish URL" has 15 characters and
    // is filled up with 5 spaces.
    const std::string help = options_help(kTable, 20);
    EXPECT_NE(help.find("  --publish URL     where to publish\n"), std::string::npos) << help;
    EXPECT_NE(help.find("  --quiet           say less\n"), std::string::npos) << help;
    EXPECT_EQ(help.find("platform"), std::string::npos) << help;
}

// Every program takes --name=value as --name value.
TEST(CommandLine, EveryProgramTakesAValueAfterEquals) {
    RecordOptions record;
    std::string error;
    ASSERT_EQ(read_record_options({"--publish=mqtt://broker.lab", "--station=line-2", "--judge=10:50"}, record, error),
              OptionsRead::Fine)
        << error;
    EXPECT_EQ(record.publishing.url, "mqtt://broker.lab");
    EXPECT_EQ(record.station, "line-2");
    // The text "10:50" is a lower and an upper limit; 50 is the part after the colon.
    EXPECT_EQ(record.judgment.maximum, 50.0f);

    CollectOptions collect;
    ASSERT_EQ(read_collect_options({"--broker=mqtt://broker.lab", "--database=results.db", "--client-id=c1"}, collect),
              "");
    EXPECT_EQ(collect.broker, "mqtt://broker.lab");
    EXPECT_EQ(collect.database, "results.db");
    EXPECT_EQ(collect.clientId, "c1");
    // The table reader accepts an empty value after "=", as a case above shows. The collector does
    // not, and answers as if the value were missing.
    EXPECT_EQ(read_collect_options({"--broker="}, collect), "--broker: expected URL, got nothing");

    // Mixes both forms: "-platform offscreen", with one dash and its value apart, must neither be
    // an error nor swallow the option after it.
    const MonitorCommandLine monitor =
        read_monitor_command_line({"--station=line-2", "-platform", "offscreen", "--view=a.csv"}, {});
    ASSERT_EQ(monitor.start, MonitorStart::Window) << monitor.error;
    EXPECT_EQ(monitor.station, "line-2");
    EXPECT_EQ(monitor.viewFile, "a.csv");
}

}  // namespace
}  // namespace vx
