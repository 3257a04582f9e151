#pragma once
// The values of a message the collector stored, by column, and the record of
// a capture or sample read back from them, as the statistics take it.
#include <optional>
#include <string>
#include <string_view>

#include "publish/collector_messages.h"
#include "record/result_record.h"

namespace vx {

std::string text_of(const StationMessage& message, std::string_view column);
std::optional<double> number_of(const StationMessage& message, std::string_view column);
std::optional<bool> flag_of(const StationMessage& message, std::string_view column);

// The measuring mode a message names ("DCx1", "DCx10", "AC"); none for another.
std::optional<uint8_t> mode_of_name(std::string_view name);

// A sample's or a capture's record: reading, judgment, limits and verdict as it was judged.
ResultRecord record_of(const StationMessage& message);

// Seconds since 1970 of "2026-12-15T10:27:41.123+01:00" (or "...Z"); none for anything else.
std::optional<double> epoch_seconds(std::string_view isoTime);

}  // namespace vx
