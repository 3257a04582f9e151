#pragma once
// An alarm as the database keeps it and as `vx350/<station>/alarm` tells it.
#include <string>

#include <nlohmann/json.hpp>

#include "line/line_state.h"

namespace vx {

StationMessage alarm_message(const AlarmChange& change);
AlarmChange alarm_change_of(const StationMessage& message);

// Retained on the broker: the station's alarms in force now, `[]` when none,
// so that a lamp that subscribes later sees the present state at once.
std::string alarm_payload(const std::string& station, const nlohmann::json& active, const std::string& time);

}  // namespace vx
