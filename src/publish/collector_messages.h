#pragma once
// The messages a collector keeps, read from what arrives on the broker: the
// kinds, their members and the columns they go into, and the checks every
// payload passes before anything of it is stored. Anything a client sends is
// outside input: only JSON of the expected shape gets through.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vx {

enum class FieldType {
    Text,     // a string without control characters
    Real,     // any JSON number
    Flag,     // true or false
    Count,    // a whole number >= 0
    Ordinal,  // a whole number >= 1
};

struct Field {
    const char* member;  // in the payload; "" for the station, which the topic names
    const char* column;
    FieldType type;
    bool key;  // must be there; the others may be missing or null
};

struct MessageKind {
    std::string_view topicKind;  // the last level of "vx350/<station>/<kind>"
    const char* table;
    std::span<const Field> fields;
    bool latestOnly;  // a row a station, replaced by the newest
    bool collectorMade = false;  // the collector's own records: never taken from a station
};

// Every kind a collector keeps, in a fixed order: the stations' and its own.
std::span<const MessageKind> collected_kinds();
// The kind of the alarms the collector raises (see line/).
const MessageKind& alarm_kind();

// A payload larger than this is refused before it is read.
constexpr std::size_t kLargestPayload = 16 * 1024;

using FieldValue = std::variant<std::monostate, std::string, int64_t, double, bool>;

// Where a durable message came from: the station's outbox and its number in it.
struct Receipt {
    std::string outbox;
    int64_t msg = 0;
};

struct StationMessage {
    const MessageKind* kind = nullptr;
    std::string station;
    std::vector<FieldValue> values;  // in the order of kind->fields
    std::optional<Receipt> receipt;
};

// A message as read: its records (one, or a batch's samples), or why it is refused for good.
struct ReadMessage {
    std::vector<StationMessage> messages;  // empty when refused
    std::string fault;  // "" when read; else one kind of fault, the same words for each like it
    std::string station;              // the topic's, when it names one
    std::optional<Receipt> receipt;   // also of a refused message, so that its station can forget it
};

// Nothing when the topic is no kind the collector keeps. `tooLarge`: the
// payload passed kLargestPayload and was not kept. A batch of samples is read
// whole or refused whole: a station makes its samples together, so one bad
// sample says the message is no station's, and the refusal names its fault.
std::optional<ReadMessage> read_station_message(std::string_view topic, std::string_view payload, bool tooLarge = false);

}  // namespace vx
