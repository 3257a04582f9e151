#pragma once
// When the line's page raises an alarm: the thresholds, from a small file of
// `name = value` lines. A file is read strictly: an unknown name, a value out
// of its range or a line that is no setting is refused with its line number,
// so that a typing error never leaves an alarm silently off.
#include <string>
#include <string_view>

namespace vx {

struct AlarmSettings {
    int ngStreak = 3;            // NG captures in a row; 0: no such alarm
    int noCaptureMinutes = 10;   // without a capture while the trigger is in use; 0: none
    bool controlRules = true;    // a capture breaks a control-chart rule
    bool offlineWhileRecording = true;
};

// Empty when `text` was read into `settings` (the names it leaves out keep
// their defaults), else the reason, "line 3: ng_streak: ...".
std::string read_alarm_settings(std::string_view text, AlarmSettings& settings);

// The file as it would be written with these settings, each line explained.
std::string alarm_settings_text(const AlarmSettings& settings);

}  // namespace vx
