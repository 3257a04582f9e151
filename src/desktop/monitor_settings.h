#pragma once
// What the window remembers per user from one start to the next: the
// judgment and its limits, the record cycle, trigger only, the station, the
// next part, the lot, the operator and the meter, which of the trend and
// captures windows were open and where, and the broker to publish to (set
// by hand: the window only keeps it). An INI file in the user's XDG config
// folder; a value that cannot be read costs that value only.
#include <QByteArray>
#include <QString>
#include <string>

#include "judge/judgment.h"
#include "publish/publish_options.h"
#include "quality/verdict_context.h"

namespace vx {

struct MonitorSettings {
    JudgmentSettings judgment;
    float cycleSeconds = 1.0f;
    bool triggerOnly = false;
    std::string station;  // empty: the host's
    std::string nextPart;
    std::string lot;
    VerdictContext context;
    QByteArray trendPlace, capturesPlace;  // window geometries; empty: where the system puts them
    bool trendOpen = false, capturesOpen = false;
    PublishOptions publishing;             // empty URL: nothing is published

    bool operator==(const MonitorSettings&) const = default;
};

// $XDG_CONFIG_HOME/vx350-monitor/vx350-monitor.conf, ~/.config/... without it.
QString monitor_settings_path();

// The settings in the file, or the defaults when there is none. A value that
// cannot be read, or lies out of its range, keeps its default, and a key
// that is no setting is passed over; `problem` names each. A file that
// cannot be read as settings at all gives the defaults.
MonitorSettings read_monitor_settings(const QString& path, QString& problem);
// False when the file could not be written. Numbers are written as they
// were entered: a cycle of 0.1 as 0.1.
bool write_monitor_settings(const QString& path, const MonitorSettings& settings);

}  // namespace vx
