#pragma once
// The JSON payloads a station publishes, each made in one place.
#include <cstdint>
#include <string>
#include <string_view>

#include "meter/meter_status.h"
#include "record/result_record.h"

namespace vx {

// The topics of a station: "vx350/<station>/<kind>".
std::string station_topic(std::string_view station, std::string_view kind);

struct StationState {
    bool online = true;
    bool meterKnown = false;
    bool meterOn = false;
    uint8_t mode = 0;
    bool recording = false;
};

std::string status_payload(std::string_view station, const StationState& state, const LocalTime& time);
// The last will: the broker tells it when the station goes without a word.
std::string offline_payload(std::string_view station);
// A reading as the display shows it.
std::string reading_payload(const ResultRecord& record);
// A sample or a capture, with its run, seq and file key.
std::string record_payload(const ResultRecord& record);
// A judgment record: the judgment and limits in force and, after the first of its run, those they replaced.
std::string judgment_payload(const ResultRecord& record);
// A written file's record: its number in its run tied to the name it was written under.
std::string file_payload(const ResultRecord& file, const LocalTime& started);

// A durable message with its place in the station's outbox: the outbox's id
// and its number there, which a collector's acknowledgement names.
std::string with_outbox_place(std::string_view payload, std::string_view outbox, std::uint64_t msg);

}  // namespace vx
