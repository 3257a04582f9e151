/*
 * Builds a station's topics and JSON payloads by joining text: member names are written out here,
 * text values go through json_text, and a record's members come from json_members with a list of
 * fields. The functions keep no state, and each payload function returns a whole object, braces
 * included. with_outbox_place works on such a finished payload and reopens it to append two
 * members.
 */
#include "publish/station_messages.h"

namespace vx {
namespace {

using F = RecordField;
constexpr RecordField kReadingFields[] = {F::Time, F::Station, F::Value, F::Pole, F::Mode, F::OverRange};

std::string flag(bool value) { return value ? "true" : "false"; }

}  // namespace

std::string station_topic(std::string_view station, std::string_view kind) {
    return "vx350/" + std::string(station) + "/" + std::string(kind);
}

std::string status_payload(std::string_view station, const StationState& s, const LocalTime& time) {
    const std::string meter = !s.meterKnown ? "unknown" : s.meterOn ? "on" : "off";
    // json_text brings its own quotes and null must stand bare, so the return below puts none
    // around the mode, unlike the meter's word. A meter that is off or unknown gives null, even if
    // s.mode holds a value.
    const std::string mode = s.meterKnown && s.meterOn ? json_text(mode_log_name(s.mode)) : "null";
    return "{\"station\":" + json_text(station) + ",\"online\":" + flag(s.online) + ",\"meter\":\"" + meter +
           "\",\"mode\":" + mode + ",\"recording\":" + flag(s.recording) + ",\"time\":" +
           json_text(iso_time_text(time)) + "}";
}

std::string offline_payload(std::string_view station) {
    return "{\"station\":" + json_text(station) + ",\"online\":false}";
}

std::string reading_payload(const ResultRecord& record) { return "{" + json_members(record, kReadingFields) + "}"; }

std::string record_payload(const ResultRecord& record) { return "{" + json_members(record, message_fields()) + "}"; }

std::string judgment_payload(const ResultRecord& record) {
    return "{" + json_members(record, judgment_message_fields()) + "}";
}

std::string file_payload(const ResultRecord& f, const LocalTime& started) {
    return "{\"station\":" + json_text(f.station) + ",\"run\":" + json_text(f.run) +
           ",\"file_number\":" + std::to_string(f.fileNumber) + ",\"name\":" + json_text(f.dataFile) +
           ",\"samples\":" + std::to_string(f.samples) + ",\"mode\":" + json_text(mode_log_name(f.reading.mode)) +
           ",\"start\":" + json_text(iso_time_text(started)) + ",\"time\":" + json_text(iso_time_text(f.time)) + "," +
           json_members(f, context_fields()) + "}";
}

std::string with_outbox_place(std::string_view payload, std::string_view outbox, std::uint64_t msg) {
    // Cuts the closing brace, so the payload must be an object ending in it, with at least one
    // member before the added comma: {"a":1} with outbox x and msg 7 becomes
    // {"a":1,"outbox":"x","msg":7}.
    std::string out(payload.substr(0, payload.size() - 1));
    out += ",\"outbox\":" + json_text(outbox) + ",\"msg\":" + std::to_string(msg) + "}";
    return out;
}

}  // namespace vx
