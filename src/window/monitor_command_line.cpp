#include "window/monitor_command_line.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "record/result_record.h"
#include "record/echoed_text.h"

namespace vx {
namespace {

// Qt's own options; Qt takes them after one dash or two.
constexpr std::string_view kQtOptionsWithValue[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "geometry", "qwindowicon", "icon",
    "qwindowtitle", "title", "session", "display", "name", "visual", "style", "stylesheet"};
constexpr std::string_view kQtSwitches[] = {"reverse", "widgetcount", "nograb", "dograb", "sync", "testability"};
// Those Qt also takes as -NAME=VALUE.
constexpr std::string_view kQtOptionsWithEquals[] = {"style", "stylesheet", "qmljsdebugger"};
// Qt platforms that draw without a display.
constexpr std::string_view kPlatformsWithoutDisplay[] = {"offscreen", "minimal", "minimalegl", "vnc",
                                                         "eglfs", "linuxfb", "vkkhrdisplay"};

template <size_t N>
bool listed(const std::string_view (&names)[N], std::string_view name) {
    for (std::string_view listedName : names)
        if (name == listedName) return true;
    return false;
}

// A platform, or a list of them to try in turn such as "wayland;xcb", with
// arguments after a colon: one of them needs no display.
bool platform_needs_no_display(std::string_view platforms) {
    while (!platforms.empty()) {
        const auto semicolon = platforms.find(';');
        const std::string_view entry = platforms.substr(0, semicolon);
        if (listed(kPlatformsWithoutDisplay, entry.substr(0, entry.find(':')))) return true;
        if (semicolon == std::string_view::npos) break;
        platforms.remove_prefix(semicolon + 1);
    }
    return false;
}

MonitorCommandLine answer(MonitorStart start, std::string error = {}) {
    MonitorCommandLine line;
    line.start = start;
    line.error = std::move(error);
    return line;
}

MonitorCommandLine wrong(std::string error) { return answer(MonitorStart::WrongUsage, std::move(error)); }

// The options of ours that take a value: empty when `value` fits, else what is wrong.
std::string take_value(MonitorCommandLine& line, std::string_view name, const std::string& value) {
    if (name == "--view") {
        line.viewFile = value;
        return "";
    }
    if (name == "--station") {
        line.station = value;
        return station_problem(value);
    }
    if (name == "--publish") {
        line.publishing.url = value;
        return read_broker_address(value, line.publishing.broker);
    }
    const std::pair<std::string_view, std::string PublishOptions::*> files[] = {
        {"--publish-ca", &PublishOptions::caFile},
        {"--publish-cert", &PublishOptions::certFile},
        {"--publish-key", &PublishOptions::keyFile},
        {"--publish-credentials", &PublishOptions::credentialsFile}};
    for (const auto& [fileOption, field] : files)
        if (name == fileOption) line.publishing.*field = value;
    return value.empty() ? "expected a file" : "";
}

// Ours that take a value, and what they take.
constexpr std::pair<std::string_view, std::string_view> kOwnOptionsWithValue[] = {
    {"--view", "a data file"},       {"--station", "a station name"}, {"--publish", "a broker's URL"},
    {"--publish-ca", "a file"},      {"--publish-cert", "a file"},    {"--publish-key", "a file"},
    {"--publish-credentials", "a file"}};

std::string_view value_taken_by(std::string_view option) {
    for (const auto& [name, what] : kOwnOptionsWithValue)
        if (name == option) return what;
    return {};
}

}  // namespace

MonitorCommandLine read_monitor_command_line(const std::vector<std::string>& args,
                                             const DisplayEnvironment& environment) {
    std::string platform = environment.platform;
    MonitorCommandLine line;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--help") return answer(MonitorStart::Help);
        if (arg == "--version") return answer(MonitorStart::Version);
        if (arg == "--demo") {
            line.demo = true;
            continue;
        }
        if (const std::string_view what = value_taken_by(arg); !what.empty()) {
            if (i + 1 >= args.size()) return wrong("option " + quoted(arg) + " needs " + std::string(what));
            const std::string problem = take_value(line, arg, args[++i]);
            if (!problem.empty()) return wrong(std::string(arg) + ": " + problem + ", got " + quoted(args[i]));
            continue;
        }
        std::string_view name = arg;
        if (name.starts_with("--")) name.remove_prefix(1);
        if (!name.starts_with("-") || name.size() < 2) return wrong("unexpected argument " + quoted(args[i]));
        name.remove_prefix(1);
        if (listed(kQtSwitches, name)) continue;
        const auto equals = name.find('=');
        if (equals != std::string_view::npos && listed(kQtOptionsWithEquals, name.substr(0, equals))) continue;
        if (!listed(kQtOptionsWithValue, name)) return wrong("unknown option " + quoted(args[i]));
        if (i + 1 >= args.size()) return wrong("option " + quoted(args[i]) + " needs a value");
        if (name == "platform") platform = args[i + 1];
        ++i;
    }
    if (line.demo && !line.viewFile.empty()) return wrong("--demo and --view go one at a time");
    if (const std::string misfit = publish_options_problem(line.publishing); !misfit.empty()) return wrong(misfit);
    if (!environment.x11 && !environment.wayland && !platform_needs_no_display(platform))
        return answer(MonitorStart::NoDisplay,
                "no display: neither DISPLAY nor WAYLAND_DISPLAY is set; to record without a window, "
                "use vx350-record (see vx350-record --help)");
    return line;
}

std::string monitor_usage() {
    return "usage: vx350-monitor [--help] [--version] [--demo | --view FILE] [--station NAME]\n"
           "                     [--publish URL [--publish-ca FILE] ...] [Qt options]\n"
           "The window of the VX-350 teslameter: shows the meter's display and keys, records readings into\n"
           "CSV files and judges captured readings OK or NG. The meter's port is VX350_PORT when set, else\n"
           "the USB bridge 10C4:EA60.\n\n"
           "  --help              print this text and exit\n"
           "  --version           print the version and exit\n"
           "  --demo              start the simulated meter (vx350-sim) on a pseudo-terminal and\n"
           "                      show it: to try the program without a meter\n"
           "  --view FILE         show a recorded data file in the viewer, without a meter\n"
           "  --station NAME      the station name in the results log and on the broker (default: the\n"
           "                      settings', else the host name); letters, digits, '-' and '_'\n"
           "  --publish URL       publish to the MQTT broker at mqtt://HOST[:PORT] or mqtts://HOST[:PORT]\n"
           "                      (default: the settings')\n"
           "  --publish-ca FILE, --publish-cert FILE, --publish-key FILE\n"
           "                      an mqtts:// broker's CA, this station's certificate and its key\n"
           "  --publish-credentials FILE\n"
           "                      the broker's user name and password, from a file only its owner reads\n\n"
           "Qt's own options are passed on, such as -platform NAME, -display NAME, -style NAME,\n"
           "-geometry WxH+X+Y and -reverse.\n"
           "Without a display, vx350-record records without a window.\n";
}

std::string monitor_version() { return "vx350-monitor " VX_VERSION "\n"; }

MonitorCommandLine monitor_command_line(int argc, char** argv) {
    auto is_set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const DisplayEnvironment environment{is_set("DISPLAY"), is_set("WAYLAND_DISPLAY"), platform ? platform : ""};
    return read_monitor_command_line(std::vector<std::string>(argv + 1, argv + argc), environment);
}

std::optional<int> answer_without_window(int argc, char** argv) {
    const MonitorCommandLine line = monitor_command_line(argc, argv);
    switch (line.start) {
    case MonitorStart::Window: return std::nullopt;
    case MonitorStart::Help: return std::fputs(monitor_usage().c_str(), stdout) < 0;
    case MonitorStart::Version: return std::fputs(monitor_version().c_str(), stdout) < 0;
    case MonitorStart::WrongUsage:
        std::fprintf(stderr, "vx350-monitor: %s\n%s", line.error.c_str(), monitor_usage().c_str());
        return 2;
    case MonitorStart::NoDisplay: std::fprintf(stderr, "vx350-monitor: %s\n", line.error.c_str()); return 1;
    }
    return 1;
}

}  // namespace vx
