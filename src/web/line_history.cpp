/*
 * Rebuilds the line's state by replaying stored rows as messages. Each table is read with
 * column_list and its rows are turned back by message_of_row, which depends on that same column
 * order. load_line_history first replays files, judgments, captures and samples in order of time,
 * then the stations' status, and last restores the alarms. That order matters, because the replay
 * raises alarms of its own, which are discarded before the stored ones are put back.
 */
#include "web/line_history.h"

#include <algorithm>
#include <cstdlib>

#include "line/alarm_records.h"
#include "line/message_values.h"

namespace vx {
namespace {

const MessageKind& kind_named(std::string_view topicKind) {
    for (const MessageKind& kind : collected_kinds())
        if (kind.topicKind == topicKind) return kind;
    std::abort();  // only the kinds of collector_messages are named here
}

constexpr int kNewestFiles = 2000, kNewestJudgments = 2000, kNewestAlarms = 2000;

}  // namespace

std::string column_list(const MessageKind& kind) {
    std::string list;
    for (const Field& field : kind.fields) list += (list.empty() ? "" : ", ") + std::string(field.column);
    return list;
}

StationMessage message_of_row(const MessageKind& kind, const ResultsStore::Row& row) {
    // The message keeps a pointer to kind, so kind must outlive it.
    StationMessage message{&kind, {}, {}, {}};
    message.values.resize(kind.fields.size());
    for (std::size_t i = 0; i < kind.fields.size() && i < row.size(); ++i) {
        // A null column leaves its value as resize made it, so it does not turn into a 0 or an
        // empty text.
        if (!row[i]) continue;
        const std::string& text = *row[i];
        switch (kind.fields[i].type) {
        case FieldType::Text: message.values[i] = text; break;
        case FieldType::Real: message.values[i] = std::strtod(text.c_str(), nullptr); break;
        case FieldType::Flag: message.values[i] = text == "1" || text == "t" || text == "true"; break;
        case FieldType::Count:
        case FieldType::Ordinal: message.values[i] = static_cast<int64_t>(std::strtoll(text.c_str(), nullptr, 10)); break;
        }
        // The field with an empty member name is the station; its text goes into message.station
        // as well as into values.
        if (*kind.fields[i].member == '\0') message.station = text;
    }
    return message;
}

std::string load_line_history(ResultsStore& store, LineState& state, const Moment& now,
                              const std::string& readingsSince) {
    std::vector<StationMessage> messages;
    std::string error;
    // Appends to messages, so the list is cleared between the stages below. The first failing load
    // ends its stage and leaves the reason in error.
    auto load = [&](const MessageKind& kind, const std::string& where, std::vector<std::string> parameters) {
        const std::string sql = "SELECT " + column_list(kind) + " FROM " + kind.table + " " + where;
        return store.read(sql, parameters, [&](const ResultsStore::Row& row) {
            messages.push_back(message_of_row(kind, row));
            return true;
        }, error);
    };
    // The bare date sorts before each time of that day, so time >= today takes in the whole day.
    const std::string today = now.text.substr(0, 10);
    if (!load(kind_named("file"), "ORDER BY time DESC LIMIT " + std::to_string(kNewestFiles), {}) ||
        !load(kind_named("judgment"), "ORDER BY time DESC LIMIT " + std::to_string(kNewestJudgments), {}) ||
        !load(kind_named("capture"),
              "WHERE time >= $1 OR run IN (SELECT max(run) FROM captures GROUP BY station) ORDER BY time, seq", {today}) ||
        !load(kind_named("sample"), "WHERE time >= $1 ORDER BY time, seq", {readingsSince}))
        return "cannot read the line's state from the database: " + error;
    // In the order they happened; the status last, as it stands now.
    std::stable_sort(messages.begin(), messages.end(), [](const StationMessage& a, const StationMessage& b) {
        // The times compare as text. Being stable, the sort keeps messages of equal time in the
        // order loaded, so captures and samples stay in the order of their seq. The files and
        // judgments, read newest first to get the latest ones under the limit, are turned round
        // here.
        return text_of(a, "time") < text_of(b, "time");
    });
    for (const StationMessage& message : messages) {
        const std::string time = text_of(message, "time");
        // A time that cannot be read counts as now, and so does an empty one.
        state.take(message, {epoch_seconds(time).value_or(now.seconds), time.empty() ? now.text : time});
    }
    messages.clear();
    // A failure from here on leaves state already holding the replayed history.
    if (!load(kind_named("status"), "", {})) return "cannot read the stations' status from the database: " + error;
    for (const StationMessage& message : messages) state.take(message, now);
    messages.clear();
    // The alarms raised again while the captures were read are those the table holds already.
    state.takeAlarmChanges();
    if (!load(alarm_kind(), "ORDER BY time DESC LIMIT " + std::to_string(kNewestAlarms), {}))
        return "cannot read the alarms from the database: " + error;
    // Read newest first for the limit, the alarms are restored oldest first, so that a later
    // change of an alarm comes after an earlier one.
    std::reverse(messages.begin(), messages.end());
    for (const StationMessage& message : messages) state.restoreAlarm(alarm_change_of(message));
    // Dropped for the same reason as above: these changes came from the table.
    state.takeAlarmChanges();
    return "";
}

}  // namespace vx
