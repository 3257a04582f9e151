/*
 * Folds the line's messages into one live state per station and makes from it the JSON that pages
 * show. take hands each message to the handling of its kind; captures build up a lot, and the
 * group of its newest capture gives the figures, chart and histogram. Alarms pass through raise
 * and clear, which change the set in force, log the change and queue it. check has to be called
 * repeatedly, since a lack of captures sends no message. Changed stations and alarm changes pile
 * up until the caller takes them.
 */
#include "line/line_state.h"

#include <algorithm>

#include "line/message_values.h"
#include "quality/capability.h"
#include "quality/control_chart.h"
#include "quality/value_histogram.h"
#include "record/number_text.h"

namespace vx {
namespace {

using Json = nlohmann::json;

// A figure that could not be made becomes null, so that it cannot be mistaken for a real 0.
Json figure(const std::optional<double>& value) { return value ? Json(*value) : Json(nullptr); }

template <typename T>
void keep_newest(std::deque<T>& list, T item) {
    // Newest in front, so the one dropped at the back is the oldest.
    list.push_front(std::move(item));
    if (list.size() > kMostListed) list.pop_back();
}

// The group of the lot's newest capture: the figures a tile shows are of the
// captures judged as that one was.
std::optional<CaptureGroup> current_group(const StationLive& s) {
    if (s.lot.empty()) return std::nullopt;
    // Members are indices into the lot, so the group whose last member is size() - 1 holds the
    // newest capture. No such group gives nullopt, and the figures then stay empty.
    for (CaptureGroup& group : capture_groups(s.lot))
        if (group.members.back() == s.lot.size() - 1) return std::move(group);
    return std::nullopt;
}

Json limits_json(const CaptureGroup& group) {
    if (group.limits.judgment == JudgmentKind::Off) return nullptr;
    return {{"lower", group.limits.lower}, {"upper", group.limits.upper}};
}

// point.capture indexes both lot and lotTimes, which therefore have to stay in step. n counts the
// points of this group from 1, not the captures of the lot. The control lines are added only once
// the chart is ready.
Json chart_json(const StationLive& s, const CaptureGroup& group) {
    const IndividualsChart chart = individuals_chart(s.lot, group);
    Json points = Json::array();
    int n = 0;
    for (const ControlPoint& point : chart.points) {
        const ResultRecord& record = s.lot[point.capture].record;
        points.push_back({{"n", ++n},
                          {"value", point.value},
                          {"moving_range", figure(point.movingRange)},
                          {"time", s.lotTimes[point.capture]},
                          {"part", record.part},
                          {"verdict", verdict_name(record.verdict)},
                          {"rules", point.rulesBroken},
                          {"rules_text", rules_text(point.rulesBroken)}});
    }
    Json json = {{"ready", chart.ready}, {"points", std::move(points)}, {"limits", limits_json(group)}};
    if (chart.ready)
        json.update({{"centre", chart.centre},
                     {"upper_control", chart.upper},
                     {"lower_control", chart.lower},
                     {"sigma", chart.sigma},
                     {"moving_range_centre", chart.movingRangeCentre},
                     {"moving_range_upper", chart.movingRangeUpper}});
    return json;
}

Json histogram_json(const StationLive& s, const CaptureGroup& group) {
    const ValueHistogram histogram = group_histogram(s.lot, group);
    return {{"start", histogram.start}, {"width", histogram.binWidth}, {"counts", histogram.counts}};
}

}  // namespace

// A lower rank comes first, and the first match decides: a station that is offline and has an
// alarm ranks 0, not 1. The NG count is that of the current group, not of the day.
int attention_rank(const Json& tile) {
    if (!tile["alarms"].empty()) return 0;
    if (!tile["online"].get<bool>()) return 1;
    if (tile["ng"].get<int>() > 0) return 2;
    return 3;
}

// Finds or creates the station and notes it as changed, each name once. The last name is compared
// first, which saves the search when the same station reports several times in a row.
StationLive& LineState::live(const std::string& station) {
    auto [place, added] = stations_.try_emplace(station);
    if (added) place->second.station = station;
    if (changed_.empty() || changed_.back() != station)
        if (std::find(changed_.begin(), changed_.end(), station) == changed_.end()) changed_.push_back(station);
    return place->second;
}

void LineState::take(const StationMessage& message, const Moment& now) {
    // Dropped before live is called, so a message of no known kind neither creates a station nor
    // marks one as changed.
    if (!message.kind) return;
    StationLive& s = live(message.station);
    const std::string_view kind = message.kind->topicKind;
    const std::string time = text_of(message, "time");
    if (kind == "status") {
        takeStatus(s, message, now);
    } else if (kind == "capture") {
        takeCapture(s, message, now);
    } else if (kind == "sample") {
        const ResultRecord record = record_of(message);
        // An over-range sample keeps its place in time but has no value, and reaches the page as
        // null.
        std::optional<double> value;
        if (!record.reading.overRange) value = millitesla(record.reading);
        // A time that cannot be read is replaced by the time of arrival. The list is then cut from
        // the front, both by number and by age.
        s.readings.push_back({epoch_seconds(time).value_or(now.seconds), value});
        while (!s.readings.empty() && (s.readings.size() > kMostReadings ||
                                       s.readings.front().seconds < now.seconds - kLiveSeconds))
            s.readings.pop_front();
        ++s.runs[record.run].samples;
    } else if (kind == "file") {
        const std::string run = text_of(message, "run");
        keep_newest(s.files, Json{{"run", run},
                                  {"name", text_of(message, "name")},
                                  {"samples", figure(number_of(message, "samples"))},
                                  {"mode", text_of(message, "mode")},
                                  {"start", text_of(message, "start")},
                                  {"time", time}});
        ++s.runs[run].files;
    } else if (kind == "judgment") {
        // Values and columns pair up by index. Empty values are left out, so that value("run", "")
        // below falls back to its default instead of meeting a null, which the JSON library would
        // refuse as the wrong type.
        Json change = Json::object();
        for (std::size_t i = 0; i < message.kind->fields.size(); ++i)
            std::visit([&](const auto& value) {
                using V = std::decay_t<decltype(value)>;
                if constexpr (!std::is_same_v<V, std::monostate>) change[message.kind->fields[i].column] = value;
            }, message.values[i]);
        // A judgment sent again (its acknowledgement was lost) is listed once.
        const bool listed = std::any_of(s.judgments.begin(), s.judgments.end(), [&](const Json& known) {
            return known.value("run", "") == change.value("run", "") && known.value("seq", 0) == change.value("seq", 0);
        });
        if (!listed) keep_newest(s.judgments, std::move(change));
    }
    while (s.runs.size() > kMostListed) s.runs.erase(s.runs.begin());
}

void LineState::takeStatus(StationLive& s, const StationMessage& message, const Moment& now) {
    const bool online = flag_of(message, "online").value_or(false);
    const std::string time = text_of(message, "time");
    // Moves only with the first status or when online changes; a repeated status keeps the time
    // the state began.
    if (online != s.online || s.since.empty()) s.since = time.empty() ? now.text : time;
    // Compares with the state before this message, so it has to stand ahead of the lines that
    // overwrite online and recording. A second offline message in a row raises nothing.
    if (!online && s.online && s.recording && settings_.offlineWhileRecording)
        raise(s, kOfflineAlarm, "offline while recording", now.text);
    if (online) clear(s, kOfflineAlarm, now.text);
    s.online = online;
    s.meter = online ? text_of(message, "meter") : "";
    s.mode = online ? text_of(message, "mode") : "";
    // The last will says nothing of the run: it was recording when it went.
    if (const auto recording = flag_of(message, "recording")) s.recording = *recording;
    // The same conditions under which check would not raise this alarm, so it does not outlast
    // them.
    if (!s.online || !s.recording) clear(s, kNoCaptureAlarm, now.text);
}

void LineState::takeCapture(StationLive& s, const StationMessage& message, const Moment& now) {
    ResultRecord record = record_of(message);
    // Run and seq identify a capture. One delivered twice stops here, before it can count towards
    // the lot, the day or the NG streak.
    if (!s.capturesSeen.emplace(record.run, record.seq).second) return;
    // Run ids begin with their time: the oldest runs go first.
    while (s.capturesSeen.size() > kMostCapturesSeen) s.capturesSeen.erase(s.capturesSeen.begin());
    const std::string time = text_of(message, "time");
    // A run or a lot name starts a lot; without a lot name every run is one.
    const std::string lotKey = record.run + '\n' + record.context.lot;
    // Only the key before is compared, so lots A, B and A again within one run give three lot
    // numbers. The newline in the key keeps run and lot name apart.
    if (lotKey != s.lotKey) {
        s.lotKey = lotKey;
        ++s.lotNumber;
        s.lot.clear();
        s.lotTimes.clear();
    }
    // A full lot loses its oldest capture from both lists together, since they share their
    // indices. From then on the figures cover the newest kMostLotCaptures captures only.
    if (s.lot.size() == kMostLotCaptures) {
        s.lot.erase(s.lot.begin());
        s.lotTimes.erase(s.lotTimes.begin());
    }
    s.lot.push_back({record, record.context.lot, s.lotNumber});
    s.lotTimes.push_back(time);
    // Made anew after each change of the lot, because the group holds indices that the erase above
    // shifts.
    s.group = current_group(s);
    // The time of arrival, not the one in the message: check compares it with the same clock.
    s.lastCapture = now.seconds;
    const std::string day = time.substr(0, 10);
    // The first capture of another day resets the counters; tile covers the time until that
    // capture comes.
    if (day != s.today) s.today = day, s.todayCaptures = s.todayOk = s.todayNg = 0;
    ++s.todayCaptures;
    ++s.runs[record.run].captures;
    clear(s, kNoCaptureAlarm, time);

    const std::string timeOfAlarm = time.empty() ? now.text : time;
    // A capture that was not judged changes neither the counts of OK and NG nor the streak. The
    // streak also runs on across lots and runs until an OK ends it.
    if (record.verdict == Verdict::Ok) {
        ++s.todayOk;
        s.ngInARow = 0;
        clear(s, kNgStreakAlarm, timeOfAlarm);
    } else if (record.verdict == Verdict::Ng) {
        ++s.todayNg;
        ++s.ngInARow;
        Json ng = {{"time", time}, {"part", record.part}, {"run", record.run}, {"mode", text_of(message, "mode")},
                   {"value", record.reading.overRange ? Json(nullptr) : Json(millitesla(record.reading))},
                   {"over_range", record.reading.overRange}, {"lower", record.lower}, {"upper", record.upper},
                   {"judgment", text_of(message, "judgment")}};
        keep_newest(s.ngList, std::move(ng));
        // With a threshold of 3 the third NG raises the alarm. The fourth gets here too, but raise
        // ignores it, so the text still says 3 until an OK clears the alarm.
        if (settings_.ngStreak > 0 && s.ngInARow >= settings_.ngStreak)
            raise(s, kNgStreakAlarm, std::to_string(s.ngInARow) + " NG in a row, the last part " +
                                         (record.part.empty() ? "without ID" : record.part),
                  timeOfAlarm);
    }
    // An alarm in force stays as it is here: a capture that cannot be charted neither raises nor
    // clears it.
    if (!settings_.controlRules || record.reading.overRange || !s.group) return;
    const IndividualsChart chart = individuals_chart(s.lot, *s.group);
    // Only the newest capture counts. A broken rule at an older point raises nothing now, and the
    // alarm clears as soon as the newest point breaks none.
    if (!chart.points.empty() && chart.points.back().capture == s.lot.size() - 1 && chart.points.back().rulesBroken)
        raise(s, kControlRuleAlarm,
              "part " + (record.part.empty() ? std::string("without ID") : record.part) + ": " +
                  rules_text(chart.points.back().rulesBroken),
              timeOfAlarm);
    else
        clear(s, kControlRuleAlarm, timeOfAlarm);
}

void LineState::raise(StationLive& s, const char* alarm, std::string text, const std::string& time) {
    // One in force is not raised again: it keeps the words it was raised with.
    if (s.alarms.contains(alarm)) return;
    AlarmChange change{s.station, alarm, std::move(text), time, true};
    s.alarms[alarm] = change;
    keep_newest(s.alarmLog, Json{{"alarm", change.alarm}, {"text", change.text}, {"time", time}, {"raised", true}});
    // Moved last, since the log entry above still reads its texts.
    alarmChanges_.push_back(std::move(change));
}

void LineState::clear(StationLive& s, const char* alarm, const std::string& time) {
    const auto found = s.alarms.find(alarm);
    // An alarm not in force is left without a log entry or a queued change, so callers may clear
    // at every message.
    if (found == s.alarms.end()) return;
    // The text is copied before the erase destroys it; the cleared change repeats the words the
    // alarm was raised with.
    AlarmChange change{s.station, alarm, found->second.text, time, false};
    s.alarms.erase(found);
    keep_newest(s.alarmLog, Json{{"alarm", change.alarm}, {"text", change.text}, {"time", time}, {"raised", false}});
    alarmChanges_.push_back(std::move(change));
}

// Puts back a change recorded earlier. It is not queued in alarmChanges_, so it is not handed out
// as new. Changes have to come oldest first: the last one decides whether the alarm is in force,
// and the log puts each in front.
void LineState::restoreAlarm(const AlarmChange& change) {
    StationLive& s = live(change.station);
    keep_newest(s.alarmLog,
                Json{{"alarm", change.alarm}, {"text", change.text}, {"time", change.time}, {"raised", change.raised}});
    if (change.raised) s.alarms[change.alarm] = change;
    else s.alarms.erase(change.alarm);
}

void LineState::check(const Moment& now) {
    if (settings_.noCaptureMinutes <= 0) return;
    for (auto& [name, s] : stations_) {
        // A station without a single capture so far has lastCapture 0 and is not watched.
        const bool armed = s.online && s.recording && s.lastCapture > 0.0;
        // With 10 minutes and a last capture at second 1000, the alarm comes at the first check
        // from second 1600 on. Testing for the alarm here keeps later checks from marking the
        // station as changed again.
        if (armed && now.seconds - s.lastCapture >= settings_.noCaptureMinutes * 60.0 &&
            !s.alarms.contains(kNoCaptureAlarm)) {
            raise(s, kNoCaptureAlarm, "no capture for " + std::to_string(settings_.noCaptureMinutes) + " min",
                  now.text);
            if (std::find(changed_.begin(), changed_.end(), name) == changed_.end()) changed_.push_back(name);
        }
    }
}

// The exchange leaves an empty list behind, so each change is handed out once and the caller must
// not lose it.
std::vector<AlarmChange> LineState::takeAlarmChanges() { return std::exchange(alarmChanges_, {}); }
std::vector<std::string> LineState::takeChangedStations() { return std::exchange(changed_, {}); }

std::vector<std::string> LineState::stationNames() const {
    std::vector<std::string> names;
    for (const auto& entry : stations_) names.push_back(entry.first);
    return names;
}

Json LineState::activeAlarms(const std::string& name) const {
    // Stays an empty array, not null, for a station that is unknown or has no alarm.
    Json alarms = Json::array();
    if (const auto found = stations_.find(name); found != stations_.end())
        for (const auto& [kind, change] : found->second.alarms)
            alarms.push_back({{"alarm", kind}, {"text", change.text}, {"time", change.time}});
    return alarms;
}

Json LineState::tile(const StationLive& s, const Moment& now) const {
    // Member by member: made for every change while pages are open, and a list of pairs costs twice.
    const bool today = s.today == now.text.substr(0, 10);
    Json tile = Json::object();
    tile["station"] = s.station;
    tile["online"] = s.online;
    tile["since"] = s.since;
    tile["meter"] = s.meter;
    tile["mode"] = s.mode.empty() ? Json(nullptr) : Json(s.mode);
    tile["recording"] = s.recording;
    tile["lot_captures"] = s.lot.size();
    // The counters are reset only by a capture. After midnight they still hold the day before, so
    // until then the tile shows 0.
    tile["captures_today"] = today ? s.todayCaptures : 0;
    tile["ok_today"] = today ? s.todayOk : 0;
    tile["ng_today"] = today ? s.todayNg : 0;
    tile["alarms"] = activeAlarms(s.station);
    tile["last_ng"] = s.ngList.empty() ? Json(nullptr) : s.ngList.front();
    // This access creates the entry as null, and it stays null when the last sample is older than
    // kLiveSeconds. An over-range sample differs: it gives an object whose value is null.
    Json& reading = tile["reading"];
    if (!s.readings.empty() && s.readings.back().seconds >= now.seconds - kLiveSeconds) {
        reading["value"] = figure(s.readings.back().value);
        reading["seconds"] = s.readings.back().seconds;
    }
    const std::optional<CaptureGroup>& group = s.group;
    // Without a group the figures keep their defaults.
    GroupFigures figures;
    if (group) figures = group_figures(s.lot, *group);
    tile["captures"] = figures.count;
    tile["ok"] = figures.ok;
    tile["ng"] = figures.ng;
    tile["over_range"] = figures.overRange;
    tile["yield"] = figure(figures.yieldPercent);
    tile["ppk"] = figure(figures.ppk);
    tile["cpk"] = figure(figures.cpk);
    tile["group"] = group ? group_title(*group) : "";
    tile["digits"] = group ? group->digits : 1;
    return tile;
}

std::vector<std::string> attention_order(const std::map<std::string, int>& ranks) {
    std::vector<std::pair<int, std::string>> ranked;
    for (const auto& [name, rank] : ranks) ranked.emplace_back(rank, name);
    // Pairs compare by rank, then by name: B with 0, A with 3 and C with 0 come out as B, C, A.
    std::sort(ranked.begin(), ranked.end());
    std::vector<std::string> names;
    for (auto& entry : ranked) names.push_back(std::move(entry.second));
    return names;
}

std::map<std::string, Json> LineState::tiles(const std::vector<std::string>& names, const Moment& now) const {
    std::map<std::string, Json> made;
    // Names without a station are skipped, so the result can be smaller than the list asked for.
    for (const std::string& name : names)
        if (const auto found = stations_.find(name); found != stations_.end()) made.emplace(name, tile(found->second, now));
    return made;
}

Json LineState::overview(const Moment& now) const {
    std::map<std::string, Json> all = tiles(stationNames(), now);
    std::map<std::string, int> ranks;
    // All ranks are read before the loop below moves the tiles out of the map.
    for (const auto& [name, tile] : all) ranks[name] = attention_rank(tile);
    Json ordered = Json::array();
    for (const std::string& name : attention_order(ranks)) ordered.push_back(std::move(all[name]));
    return ordered;
}

std::optional<Json> LineState::station(const std::string& name, const Moment& now) const {
    const auto found = stations_.find(name);
    if (found == stations_.end()) return std::nullopt;
    const StationLive& s = found->second;
    Json page = tile(s, now);
    Json readings = Json::array();
    // Filtered again by age, because take trims only when a sample arrives and a silent station
    // would keep its old ones.
    for (const LiveReading& r : s.readings)
        if (r.seconds >= now.seconds - kLiveSeconds) readings.push_back({r.seconds, figure(r.value)});
    page["readings"] = std::move(readings);
    // Without a group the page has no figures, chart or histogram entry at all, so a reader has to
    // test for them.
    if (const std::optional<CaptureGroup>& group = s.group) {
        const GroupFigures f = group_figures(s.lot, *group);
        page["figures"] = {{"mean", figure(f.mean)},       {"minimum", figure(f.minimum)},
                           {"maximum", figure(f.maximum)}, {"overall_sd", figure(f.overallSd)},
                           {"pp", figure(f.pp)},           {"within_sd", figure(f.withinSd)},
                           {"cp", figure(f.cp)}};
        page["chart"] = chart_json(s, *group);
        page["histogram"] = histogram_json(s, *group);
    }
    page["ng_list"] = Json(s.ngList);
    page["files"] = Json(s.files);
    page["judgments"] = Json(s.judgments);
    page["alarm_log"] = Json(s.alarmLog);
    Json runs = Json::array();
    // Walks the runs backwards: their ids begin with their time, so the newest comes first.
    for (auto run = s.runs.rbegin(); run != s.runs.rend(); ++run)
        runs.push_back({{"run", run->first},
                        {"samples", run->second.samples},
                        {"captures", run->second.captures},
                        {"files", run->second.files}});
    page["runs"] = std::move(runs);
    return page;
}

}  // namespace vx
