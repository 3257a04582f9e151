/*
 * Reads one arriving message into typed records for the collector's tables, or gives the reason it
 * is refused. Tables of Field rows describe each kind, and read_record walks them, so the column
 * order, the checks and the stored values come from one place. read_station_message picks the kind
 * from the topic, checks station and size, parses the JSON, reads the receipt, and then reads one
 * record or each sample of a batch. Faults travel as text, with an empty string for success. The
 * records point into kKinds, which lasts as long as the program.
 */
#include "publish/collector_messages.h"

#include <limits>

#include <nlohmann/json.hpp>

#include "publish/sample_batch.h"
#include "record/result_record.h"

namespace vx {
namespace {

using T = FieldType;

// A sample or capture names its file by run and file_number; the file's row gives its name.
// data_file is what stations before the file number sent instead.
constexpr Field kRecordColumns[] = {
    {"", "station", T::Text, true},       {"run", "run", T::Text, true},          {"seq", "seq", T::Ordinal, true},
    {"time", "time", T::Text, false},     {"data_file", "data_file", T::Text, false},
    {"index", "sample_index", T::Ordinal, false}, {"value_mT", "value_mT", T::Real, false},
    {"pole", "pole", T::Text, false},     {"mode", "mode", T::Text, false},  {"over_range", "over_range", T::Flag, false},
    {"part", "part", T::Text, false},     {"verdict", "verdict", T::Text, false},
    {"file_number", "file_number", T::Ordinal, false}, {"judgment", "judgment", T::Text, false},
    {"lower_mT", "lower_mT", T::Real, false}, {"upper_mT", "upper_mT", T::Real, false},
    {"operator", "operator", T::Text, false}, {"meter", "meter", T::Text, false},
    {"calibration_due", "calibration_due", T::Text, false}, {"lot", "lot", T::Text, false},
};
// `samples` and `file_number` are Count here, so 0 is accepted, while the file_number of a sample
// or capture must be at least 1.
constexpr Field kFileColumns[] = {
    {"", "station", T::Text, true},       {"run", "run", T::Text, true},      {"name", "name", T::Text, true},
    {"samples", "samples", T::Count, false}, {"mode", "mode", T::Text, false}, {"start", "start", T::Text, false},
    {"time", "time", T::Text, false},     {"file_number", "file_number", T::Count, false},
    {"operator", "operator", T::Text, false}, {"meter", "meter", T::Text, false},
    {"calibration_due", "calibration_due", T::Text, false}, {"lot", "lot", T::Text, false},
};
// A judgment's seq counts the judgment records of its run, apart from its samples and captures.
constexpr Field kJudgmentColumns[] = {
    {"", "station", T::Text, true},       {"run", "run", T::Text, true},          {"seq", "seq", T::Ordinal, true},
    {"time", "time", T::Text, false},     {"operator", "operator", T::Text, false}, {"meter", "meter", T::Text, false},
    {"calibration_due", "calibration_due", T::Text, false}, {"lot", "lot", T::Text, false},
    {"mode", "mode", T::Text, false},     {"judgment", "judgment", T::Text, false},
    {"lower_mT", "lower_mT", T::Real, false}, {"upper_mT", "upper_mT", T::Real, false},
    {"old_mode", "old_mode", T::Text, false}, {"old_judgment", "old_judgment", T::Text, false},
    {"old_lower_mT", "old_lower_mT", T::Real, false}, {"old_upper_mT", "old_upper_mT", T::Real, false},
};
// The station alone is the key, which fits the latestOnly mark of this kind: one row for each
// station.
constexpr Field kStatusColumns[] = {
    {"", "station", T::Text, true},       {"online", "online", T::Flag, false}, {"meter", "meter", T::Text, false},
    {"mode", "mode", T::Text, false},     {"recording", "recording", T::Flag, false}, {"time", "time", T::Text, false},
};

// An alarm raised or cleared: the time and the raising are part of the key, so that one kept
// again after a restart is kept once.
constexpr Field kAlarmColumns[] = {
    {"", "station", T::Text, true}, {"time", "time", T::Text, true}, {"alarm", "alarm", T::Text, true},
    {"raised", "raised", T::Flag, true}, {"text", "text", T::Text, false},
};

// The alarm kind must stay last, because alarm_kind() returns the last entry. Samples and captures
// share one list of columns but go into separate tables.
const MessageKind kKinds[] = {
    {"sample", "samples", kRecordColumns, false},
    {"capture", "captures", kRecordColumns, false},
    {"file", "files", kFileColumns, false},
    {"judgment", "judgments", kJudgmentColumns, false},
    {"status", "status", kStatusColumns, true},
    {"alarm", "alarms", kAlarmColumns, false, true},
};

constexpr std::size_t kShortestOutboxId = 16, kLongestOutboxId = 64;

using Json = nlohmann::json;

// C0 controls, DEL and the C1 controls (UTF-8 C2 80 to C2 9F): none belongs in a name or an id,
// and each could act on a terminal that shows it.
bool has_control_character(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Where char is signed, bytes from 0x80 up are negative and would pass for values below
        // 0x20, so they are compared as unsigned.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) return true;
        // C2 also begins printable characters, so the second byte decides: C2 85 is a control and
        // is caught, C2 B5 (the micro sign) is not.
        if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0) return true;
    }
    return false;
}

// Gives the number only if it is a JSON integer that fits int64_t. The parser holds non-negative
// integers as unsigned, so that form is tested first: a value above the int64_t maximum is refused
// here, where a plain conversion would turn it negative. 3.0 is a floating-point number to the
// parser and gives nothing.
std::optional<int64_t> whole_number(const Json& value) {
    if (value.is_number_unsigned()) {
        const auto number = value.get<uint64_t>();
        if (number > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
        return static_cast<int64_t>(number);
    }
    if (value.is_number_integer()) return value.get<int64_t>();
    return std::nullopt;
}

// The member's value for its column, or the fault's words.
std::string read_field(const Field& field, const Json* value, FieldValue& out) {
    const std::string member = field.member;
    // A missing member and a null one count the same. For a key that is a fault; otherwise `out`
    // stays std::monostate, the mark for no value.
    if (!value || value->is_null()) return field.key ? "its " + member + " is missing" : "";
    switch (field.type) {
    case T::Text:
        // A wrong type leaves the switch and reaches the shared "is wrong" return at the end.
        if (!value->is_string()) break;
        out = value->get<std::string>();
        if (has_control_character(std::get<std::string>(out))) return "its " + member + " holds a control character";
        return "";
    case T::Real:
        if (!value->is_number()) break;
        out = value->get<double>();
        return "";
    case T::Flag:
        if (!value->is_boolean()) break;
        out = value->get<bool>();
        return "";
    case T::Count:
    case T::Ordinal: {
        const auto number = whole_number(*value);
        // The least value is 1 for an Ordinal and 0 for a Count: a `seq` of 0 is wrong, a file
        // with 0 samples is not.
        if (!number || *number < (field.type == T::Ordinal ? 1 : 0)) break;
        out = *number;
        return "";
    }
    }
    return "its " + member + " is wrong";
}

// The message's outbox and number; a fault when only one is there or either is wrong.
std::string read_receipt(const Json& payload, std::optional<Receipt>& receipt) {
    const auto outbox = payload.find("outbox"), msg = payload.find("msg");
    // Having neither member is allowed and leaves the receipt empty. With only one of them the
    // message is refused.
    if (outbox == payload.end() && msg == payload.end()) return "";
    if (outbox == payload.end() || msg == payload.end() || !outbox->is_string()) return "its outbox or msg is wrong";
    const auto& id = outbox->get_ref<const std::string&>();
    const auto number = whole_number(*msg);
    if (id.size() < kShortestOutboxId || id.size() > kLongestOutboxId ||
        id.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos || !number || *number < 1)
        return "its outbox or msg is wrong";
    // Set only after both parts passed, so a receipt that exists is complete.
    receipt = Receipt{id, *number};
    return "";
}

// A payload may name its station; it must be the topic's.
std::string station_fault(const Json& json, std::string_view station) {
    const auto named = json.find("station");
    if (named == json.end()) return "";
    if (named->is_string() && has_control_character(named->get_ref<const std::string&>()))
        return "its station holds a control character";
    if (!named->is_string() || named->get_ref<const std::string&>() != station) return "its station is not the topic's";
    return "";
}

// One record of `kind` into read.messages, or the fault's words. A batch's
// sample takes what it does not hold itself from the members it shares (`shared`).
std::string read_record(const MessageKind& kind, std::string_view station, const Json& json, const Json* shared,
                        ReadMessage& read) {
    // Copies read.receipt, so read_receipt must have run before. The samples of a batch therefore
    // all carry the batch's receipt.
    StationMessage message{&kind, std::string(station), {}, read.receipt};
    // One slot for each field, so that values[i] belongs to kind.fields[i] even when a member is
    // missing.
    message.values.resize(kind.fields.size());
    for (std::size_t i = 0; i < kind.fields.size(); ++i) {
        const Field& field = kind.fields[i];
        if (*field.member == '\0') {
            message.values[i] = std::string(station);
            continue;
        }
        auto found = json.find(field.member);
        const Json* value = found != json.end() ? &*found : nullptr;
        // The shared members are consulted only when the sample lacks the member altogether. A
        // sample with "lot": null keeps no value, even if the batch names a lot.
        if (!value && shared)
            if (const auto inBatch = shared->find(field.member); inBatch != shared->end()) value = &*inBatch;
        if (std::string fault = read_field(field, value, message.values[i]); !fault.empty()) return fault;
    }
    // Reached only when every field passed, so a faulty record leaves nothing behind in
    // read.messages.
    read.messages.push_back(std::move(message));
    return "";
}

}  // namespace

std::span<const MessageKind> collected_kinds() { return kKinds; }

const MessageKind& alarm_kind() { return kKinds[std::size(kKinds) - 1]; }

// Three outcomes: nothing for a topic of no kept kind, a ReadMessage with a fault, or one with
// records. The order of the checks matters: size comes before parsing, and the receipt before the
// checks that may still refuse the message.
std::optional<ReadMessage> read_station_message(std::string_view topic, std::string_view payload, bool tooLarge) {
    // "vx350/<station>/<kind>"
    const std::size_t first = topic.find('/'), last = topic.rfind('/');
    const std::string_view kindName = last == std::string_view::npos ? topic : topic.substr(last + 1);
    // A batch's samples are each a sample.
    const bool batch = kindName == kSampleBatchKind;
    const std::string_view recordKind = batch ? "sample" : kindName;
    const MessageKind* kind = nullptr;
    for (const MessageKind& candidate : kKinds)
        if (candidate.topicKind == recordKind && !candidate.collectorMade) kind = &candidate;
    if (!kind) return std::nullopt;  // readings are live values, not kept

    ReadMessage read;
    // For "vx350/st1/sample" the slashes are at 5 and 9, so the 3 characters from 6 on are taken:
    // "st1". With one slash or none the station is left empty.
    const std::string_view station = first == last ? "" : topic.substr(first + 1, last - first - 1);
    // Here and below, the comma sets the fault first and then returns `read` with whatever it
    // holds by then.
    if (!station_problem(station).empty()) return read.fault = "the topic names no station", read;
    read.station = station;
    if (tooLarge || payload.size() > kLargestPayload)
        return read.fault = "the payload is larger than " + std::to_string(kLargestPayload) + " bytes", read;
    // The last argument turns exceptions off: bad JSON comes back as a discarded value, tested on
    // the next line.
    const Json json = Json::parse(payload.begin(), payload.end(), nullptr, false);
    if (json.is_discarded()) return read.fault = "the payload is no JSON", read;
    if (!json.is_object()) return read.fault = "the payload is no JSON object", read;
    // Read before the station and the fields are checked, so that a message refused for those
    // still carries its receipt.
    if (std::string fault = read_receipt(json, read.receipt); !fault.empty()) return read.fault = fault, read;
    if (std::string fault = station_fault(json, station); !fault.empty()) return read.fault = fault, read;
    if (!batch) {
        read.fault = read_record(*kind, station, json, nullptr, read);
        return read;
    }
    // The list's member has the same name as the batch's topic level.
    const auto samples = json.find(kSampleBatchKind);
    if (samples == json.end() || !samples->is_array() || samples->empty())
        return read.fault = "its samples are missing or no list", read;
    for (const Json& sample : *samples) {
        // Samples read before the faulty one are dropped: if the third of five is bad, the first
        // two go as well and only the fault remains.
        if (!sample.is_object()) return read.messages.clear(), read.fault = "one of its samples is no JSON object", read;
        std::string fault = station_fault(sample, station);
        // The batch object is passed as the shared members, so a value common to its samples need
        // be written only once.
        if (fault.empty()) fault = read_record(*kind, station, sample, &json, read);
        if (!fault.empty()) return read.messages.clear(), read.fault = "one of its samples: " + fault, read;
    }
    return read;
}

}  // namespace vx
