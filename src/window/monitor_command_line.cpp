#include "window/monitor_command_line.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "record/result_record.h"
#include "record/echoed_text.h"
#include "options/command_line.h"

namespace vx {
namespace {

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

enum class Own : uint8_t { Help, Version, Demo, View, Station, Publish, PublishCa, PublishCert, PublishKey,
                          PublishCredentials, Platform, QtOption };

struct Option {
    OptionRow row;
    Own own;
};

// Ours, then Qt's own, which it takes after one dash or two and reads itself.
constexpr Option kOptions[] = {
    {{"help", nullptr, "print this text and exit"}, Own::Help},
    {{"version", nullptr, "print the version and exit"}, Own::Version},
    {{"demo", nullptr, "start the simulated meter (vx350-sim) on a pseudo-terminal and show it: to try the program without a meter"}, Own::Demo},
    {{"view", "FILE", "show a recorded data file in the viewer, without a meter", "a data file"}, Own::View},
    {{"station", "NAME", "the station name in the results log and on the broker (default: the settings', else the host name); letters, digits, '-' and '_'", "a station name"}, Own::Station},
    {{"publish", "URL", "publish to the MQTT broker at mqtt://HOST[:PORT] or mqtts://HOST[:PORT] (default: the settings')", "a broker's URL"}, Own::Publish},
    {{"publish-ca", "FILE", "the CA certificate an mqtts:// broker's certificate is checked against", "a file"}, Own::PublishCa},
    {{"publish-cert", "FILE", "this station's client certificate for an mqtts:// broker", "a file"}, Own::PublishCert},
    {{"publish-key", "FILE", "the private key of --publish-cert", "a file"}, Own::PublishKey},
    {{"publish-credentials", "FILE", "the broker's user name and password, from a file only its owner can read", "a file"}, Own::PublishCredentials},
    {{"platform", "NAME", nullptr, "a value"}, Own::Platform},
    {{"platformpluginpath", "PATH", nullptr, "a value"}, Own::QtOption},
    {{"platformtheme", "NAME", nullptr, "a value"}, Own::QtOption},
    {{"plugin", "NAME", nullptr, "a value"}, Own::QtOption},
    {{"qwindowgeometry", "GEOMETRY", nullptr, "a value"}, Own::QtOption},
    {{"geometry", "GEOMETRY", nullptr, "a value"}, Own::QtOption},
    {{"qwindowicon", "ICON", nullptr, "a value"}, Own::QtOption},
    {{"icon", "ICON", nullptr, "a value"}, Own::QtOption},
    {{"qwindowtitle", "TITLE", nullptr, "a value"}, Own::QtOption},
    {{"title", "TITLE", nullptr, "a value"}, Own::QtOption},
    {{"session", "NAME", nullptr, "a value"}, Own::QtOption},
    {{"display", "NAME", nullptr, "a value"}, Own::QtOption},
    {{"name", "NAME", nullptr, "a value"}, Own::QtOption},
    {{"visual", "NAME", nullptr, "a value"}, Own::QtOption},
    {{"style", "NAME", nullptr, "a value"}, Own::QtOption},
    {{"stylesheet", "FILE", nullptr, "a value"}, Own::QtOption},
    {{"qmljsdebugger", "VALUE", nullptr, "a value"}, Own::QtOption},
    {{"reverse", nullptr, nullptr}, Own::QtOption},
    {{"widgetcount", nullptr, nullptr}, Own::QtOption},
    {{"nograb", nullptr, nullptr}, Own::QtOption},
    {{"dograb", nullptr, nullptr}, Own::QtOption},
    {{"sync", nullptr, nullptr}, Own::QtOption},
    {{"testability", nullptr, nullptr}, Own::QtOption},
};

const std::vector<OptionRow>& option_rows() {
    static const std::vector<OptionRow> rows = rows_of(kOptions);
    return rows;
}

// Empty when `value` fits the option, else what is wrong.
std::string take(MonitorCommandLine& line, Own own, const std::string& value) {
    switch (own) {
    case Own::Help: line.start = MonitorStart::Help; return "";
    case Own::Version: line.start = MonitorStart::Version; return "";
    case Own::Demo: line.demo = true; return "";
    case Own::View: line.viewFile = value; return value.empty() ? "expected a data file" : "";
    case Own::Station: line.station = value; return station_problem(value);
    case Own::Publish: line.publishing.url = value; return read_broker_address(value, line.publishing.broker);
    case Own::PublishCa: line.publishing.caFile = value; break;
    case Own::PublishCert: line.publishing.certFile = value; break;
    case Own::PublishKey: line.publishing.keyFile = value; break;
    case Own::PublishCredentials: line.publishing.credentialsFile = value; break;
    case Own::Platform:
    case Own::QtOption: return "";
    }
    return value.empty() ? "expected a file" : "";
}

}  // namespace

MonitorCommandLine read_monitor_command_line(const std::vector<std::string>& args,
                                             const DisplayEnvironment& environment) {
    const CommandLine read = read_command_line(option_rows(), args, OptionDashes::OneOrTwo, false);
    if (!read.error.empty()) return wrong(read.error);
    std::string platform = environment.platform;
    MonitorCommandLine line;
    for (const GivenOption& given : read.given) {
        const Option& option = kOptions[given.option];
        if (option.own == Own::Platform) platform = given.value;
        if (const std::string problem = take(line, option.own, given.value); !problem.empty())
            return wrong("--" + std::string(option.row.name) + ": " + problem + ", got " + quoted(given.value));
    }
    if (line.start != MonitorStart::Window) return line;
    if (line.demo && !line.viewFile.empty()) return wrong("--demo and --view go one at a time");
    if (const std::string misfit = publish_options_problem(line.publishing); !misfit.empty()) return wrong(misfit);
    if (!environment.x11 && !environment.wayland && !platform_needs_no_display(platform))
        return answer(MonitorStart::NoDisplay,
                "no display: neither DISPLAY nor WAYLAND_DISPLAY is set; to record without a window, "
                "use vx350-record (see vx350-record --help)");
    return line;
}

std::string monitor_usage() {
    return "usage: vx350-monitor [OPTIONS] [Qt options]\n"
           "The window of the VX-350 teslameter: shows the meter's display and keys, records readings into\n"
           "CSV files and judges captured readings OK or NG. The meter's port is VX350_PORT when set, else\n"
           "the USB bridge 10C4:EA60.\n\n" +
           options_help(option_rows(), 22) +
           "\nQt's own options are passed on, such as -platform NAME, -display NAME, -style NAME,\n"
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
