#pragma once
// What the window remembers per user from one start to the next: the
// judgment and its limits, the record cycle, trigger only, the station, the
// next part, where the trend and captures windows were, and the broker to
// publish to (set by hand: the window only keeps it). An INI file in
// the user's XDG config folder; a damaged one gives the defaults.
#include <QByteArray>
#include <QString>
#include <string>

#include "judge/judgment.h"
#include "publish/publish_options.h"

namespace vx {

struct MonitorSettings {
    JudgmentSettings judgment;
    float cycleSeconds = 1.0f;
    bool triggerOnly = false;
    std::string station;  // empty: the host's
    std::string nextPart;
    QByteArray trendPlace, capturesPlace;  // window geometries; empty: where the system puts them
    PublishOptions publishing;             // empty URL: nothing is published

    bool operator==(const MonitorSettings&) const = default;
};

// $XDG_CONFIG_HOME/vx350-monitor/vx350-monitor.conf, ~/.config/... without it.
QString monitor_settings_path();

// The settings in the file, or the defaults when there is none. A file that
// cannot be read as settings, or holds a value out of its range, gives the
// defaults and `problem` says why.
MonitorSettings read_monitor_settings(const QString& path, QString& problem);
// False when the file could not be written.
bool write_monitor_settings(const QString& path, const MonitorSettings& settings);

}  // namespace vx
