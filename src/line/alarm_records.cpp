/*
 * Turns an alarm change into a station message and back, and builds the JSON text that tells a
 * station's alarms in force.
 */
#include "line/alarm_records.h"

#include "line/message_values.h"

namespace vx {

StationMessage alarm_message(const AlarmChange& change) {
    // In the order of the kind's columns: station, time, alarm, raised, text.
    return {&alarm_kind(), change.station, {change.station, change.time, change.alarm, change.raised, change.text}, {}};
}

// A message without the raised flag reads as an alarm that was cleared.
AlarmChange alarm_change_of(const StationMessage& message) {
    return {message.station, text_of(message, "alarm"), text_of(message, "text"), text_of(message, "time"),
            flag_of(message, "raised").value_or(false)};
}

std::string alarm_payload(const std::string& station, const nlohmann::json& active, const std::string& time) {
    return nlohmann::json{{"station", station}, {"alarms", active}, {"time", time}}.dump();
}

}  // namespace vx
