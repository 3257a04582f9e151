/*
 * Reads and writes the alarm thresholds as lines of name = value. Both directions go through the
 * table kSettings, so a setting entered there is read, range-checked and explained in the written
 * file without further code. Reading fills a local copy line by line and hands it over only when
 * the whole text was good; the first bad line ends it with its reason.
 */
#include "line/alarm_settings.h"

#include <charconv>

namespace vx {
namespace {

// Each entry sets exactly one of number and flag and leaves the other null; read_value and
// alarm_settings_text choose by flag, and most counts only for numbers.
struct Setting {
    const char* name;
    const char* meaning;
    int AlarmSettings::*number;  // a whole number from 0 to `most`
    bool AlarmSettings::*flag;   // on or off
    int most;
};

constexpr Setting kSettings[] = {
    {"ng_streak", "NG captures in a row that raise an alarm (0: never)", &AlarmSettings::ngStreak, nullptr, 1000},
    {"no_capture_minutes", "minutes without a capture while the trigger is in use (0: never)",
     &AlarmSettings::noCaptureMinutes, nullptr, 24 * 60},
    {"control_rules", "a capture that breaks a control-chart rule (on or off)", nullptr, &AlarmSettings::controlRules, 0},
    {"offline_while_recording", "a station that goes offline while it records (on or off)", nullptr,
     &AlarmSettings::offlineWhileRecording, 0},
};

// The \r is trimmed too, so lines that end in \r\n read like others.
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::string read_value(const Setting& setting, std::string_view value, AlarmSettings& settings) {
    const std::string got = ", got '" + std::string(value) + "'";
    if (setting.flag) {
        if (value != "on" && value != "off") return "expected on or off" + got;
        settings.*setting.flag = value == "on";
        return "";
    }
    int number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    // from_chars stops at the first character that does not fit, so 5x would read as 5; comparing
    // end with the end of the value refuses it.
    if (value.empty() || error != std::errc() || end != value.data() + value.size() || number < 0 ||
        number > setting.most)
        return "expected a whole number from 0 to " + std::to_string(setting.most) + got;
    settings.*setting.number = number;
    return "";
}

}  // namespace

std::string read_alarm_settings(std::string_view text, AlarmSettings& settings) {
    // Starts from the defaults, not from the caller's settings; a name given twice keeps its last
    // value.
    AlarmSettings read;
    int lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        const auto end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end));
        // A final newline leaves an empty rest, which ends the loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty() || line.front() == '#') continue;
        const std::string where = "line " + std::to_string(lineNumber) + ": ";
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) return where + "expected name = value, got '" + std::string(line) + "'";
        const std::string_view name = trimmed(line.substr(0, equals)), value = trimmed(line.substr(equals + 1));
        const Setting* setting = nullptr;
        for (const Setting& candidate : kSettings)
            if (name == candidate.name) setting = &candidate;
        if (!setting) return where + "no setting is named '" + std::string(name) + "'";
        if (std::string problem = read_value(*setting, value, read); !problem.empty())
            return where + setting->name + ": " + problem;
    }
    settings = read;
    return "";
}

std::string alarm_settings_text(const AlarmSettings& settings) {
    std::string text;
    for (const Setting& s : kSettings) {
        text += std::string("# ") + s.meaning + "\n" + s.name + " = ";
        text += s.flag ? (settings.*s.flag ? "on" : "off") : std::to_string(settings.*s.number);
        text += "\n";
    }
    return text;
}

}  // namespace vx
