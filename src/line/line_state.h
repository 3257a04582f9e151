#pragma once
// The live state of every station of a line, kept from the messages the
// collector has stored (status, samples, captures, files, judgments), and
// the alarms it raises. The figures of a station are computed here with the
// statistics of quality/, the same the Captures window shows; the page only
// draws them. Bounded: the readings of the last minutes, the captures of
// the current lot and short lists of the newest NG, files and changes.
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "line/alarm_settings.h"
#include "publish/collector_messages.h"
#include "quality/capture_groups.h"
#include "quality/lot_capture.h"

namespace vx {

// When something happened: for the clocks' arithmetic and for people.
struct Moment {
    double seconds = 0.0;  // since 1970
    std::string text;      // ISO 8601 with the local offset
};

// The alarm kinds, as they are stored and published.
inline constexpr const char* kNgStreakAlarm = "ng_streak";
inline constexpr const char* kControlRuleAlarm = "control_rule";
inline constexpr const char* kOfflineAlarm = "offline";
inline constexpr const char* kNoCaptureAlarm = "no_capture";

struct AlarmChange {
    std::string station, alarm, text, time;
    bool raised = true;  // false: cleared
};

// The bounds of what a station keeps.
inline constexpr double kLiveSeconds = 10 * 60;
inline constexpr std::size_t kMostReadings = 6000, kMostLotCaptures = 20000, kMostListed = 50,
                             kMostCapturesSeen = 100000;

struct LiveReading {
    double seconds = 0.0;
    std::optional<double> value;  // none over range
};

struct RunCounts {
    int samples = 0, captures = 0, files = 0;
};

struct StationLive {
    std::string station;
    bool online = false, recording = false;
    std::string meter, mode, since;  // since: when it came online or went offline
    std::deque<LiveReading> readings;
    std::string lotKey;  // the run and lot of the newest capture
    int lotNumber = 0;
    std::vector<LotCapture> lot;
    std::vector<std::string> lotTimes;  // of each capture of `lot`
    std::optional<CaptureGroup> group;  // the lot's captures judged as its newest was
    std::string today;                  // the date the day's counts are of
    int todayCaptures = 0, todayOk = 0, todayNg = 0;
    int ngInARow = 0;
    std::set<std::pair<std::string, int64_t>> capturesSeen;  // run and seq: a message sent again counts once
    double lastCapture = 0.0;  // seconds; 0 before the first
    std::deque<nlohmann::json> ngList, files, judgments, alarmLog;  // newest first
    std::map<std::string, RunCounts> runs;                         // the newest runs, by id
    std::map<std::string, AlarmChange> alarms;                     // active, by kind
};

// How soon a tile needs attention, the lowest first: an alarm, then offline, then NG in the lot.
int attention_rank(const nlohmann::json& tile);
// The stations' names by their tiles' ranks, then by name.
std::vector<std::string> attention_order(const std::map<std::string, int>& ranks);

class LineState {
public:
    explicit LineState(AlarmSettings settings = {}) : settings_(settings) {}

    // A message the database holds, as it arrived at `now`.
    void take(const StationMessage& message, const Moment& now);
    // An alarm the database kept from before: active again when it was raised last.
    void restoreAlarm(const AlarmChange& change);
    // The alarms that depend on time passing.
    void check(const Moment& now);

    // What changed since the last call.
    std::vector<AlarmChange> takeAlarmChanges();
    std::vector<std::string> takeChangedStations();

    // The tiles, those that need attention first.
    nlohmann::json overview(const Moment& now) const;
    // The tiles of these stations by name; those not seen are left out.
    std::map<std::string, nlohmann::json> tiles(const std::vector<std::string>& names, const Moment& now) const;
    // A station's page; none for a station not seen.
    std::optional<nlohmann::json> station(const std::string& name, const Moment& now) const;
    std::vector<std::string> stationNames() const;
    // The active alarms of a station, as published.
    nlohmann::json activeAlarms(const std::string& name) const;

private:
    StationLive& live(const std::string& station);
    void takeStatus(StationLive& s, const StationMessage& message, const Moment& now);
    void takeCapture(StationLive& s, const StationMessage& message, const Moment& now);
    void raise(StationLive& s, const char* alarm, std::string text, const std::string& time);
    void clear(StationLive& s, const char* alarm, const std::string& time);
    nlohmann::json tile(const StationLive& s, const Moment& now) const;

    AlarmSettings settings_;
    std::map<std::string, StationLive> stations_;
    std::vector<AlarmChange> alarmChanges_;
    std::vector<std::string> changed_;
};

}  // namespace vx
