// The collector's reading, storing and acknowledging of what arrives from the
// broker: a topic and a payload, split at the first NUL byte, into an
// in-memory database. A message (a batch of samples too) is read whole or refused with one line; what
// is read holds only values in range, numbers finite; a sample, capture,
// judgment or file is stored or found stored before, never twice; and the acknowledgement of a message with
// a receipt is JSON that names its number.
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "publish/acknowledgements.h"
#include "store/sqlite_store.h"
#include "tests/fuzz/fuzz_checks.h"

using vx::test::require;

namespace {

bool in_range(const vx::Field& field, const vx::FieldValue& value) {
    if (const auto* number = std::get_if<int64_t>(&value))
        return *number >= (field.type == vx::FieldType::Ordinal ? 1 : 0);
    if (const auto* real = std::get_if<double>(&value)) return std::isfinite(*real);
    if (const auto* text = std::get_if<std::string>(&value))
        return text->find_first_of(std::string("\x7f\0", 2) + "\x01\x02\x03\x1b\n\r\t") == std::string::npos;
    return field.key ? !std::holds_alternative<std::monostate>(value) : true;
}

// The acknowledgement names the receipt's number in one of its ranges.
bool acknowledges(const vx::Acknowledgement& ack, const vx::Receipt& receipt) {
    const auto json = nlohmann::json::parse(ack.payload, nullptr, false);
    if (json.is_discarded() || json.value("outbox", "") != receipt.outbox) return false;
    for (const auto& range : json["msgs"])
        if (range[0].get<int64_t>() <= receipt.msg && receipt.msg <= range[1].get<int64_t>()) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    const std::string topic = input.substr(0, split);
    const std::string payload = split == std::string::npos ? "" : input.substr(split + 1);

    static vx::SqliteStore* store = [] {
        auto* s = new vx::SqliteStore(":memory:");
        std::string error, note;
        require(s->open(error, note) == vx::StoreStatus::Committed, "the in-memory database does not open");
        return s;
    }();
    const auto read = vx::read_station_message(topic, payload);
    if (!read) return 0;  // a kind the collector does not keep
    require(read->messages.empty() == !read->fault.empty(), "a message both read and refused, or neither");
    require(read->fault.find('\n') == std::string::npos, "a refusal that is not one line");
    vx::Acknowledgements acks;
    if (read->receipt) {
        require(read->receipt->msg >= 1 && read->receipt->outbox.size() >= 16, "a receipt out of range");
        if (read->fault.empty()) acks.held(read->station, *read->receipt);
        else acks.refused(read->station, *read->receipt);
        const auto messages = acks.messages("fuzz");
        require(messages.size() == 1 && messages[0].topic == "vx350/" + read->station + "/stored" &&
                    acknowledges(messages[0], *read->receipt),
                "an acknowledgement that does not name its message");
    }
    if (read->messages.empty()) return 0;
    for (const vx::StationMessage& message : read->messages) {
        require(message.receipt.has_value() == read->receipt.has_value(), "a batch's sample without the batch's receipt");
        for (size_t i = 0; i < message.values.size(); ++i)
            require(in_range(message.kind->fields[i], message.values[i]), "a value read out of range");
    }

    // A batch may name one sample twice: it is stored once and found stored for the other.
    const vx::StoreResult first = store->store(read->messages);
    require(first.status == vx::StoreStatus::Committed, "the database failed");
    if (!read->messages.front().kind->latestOnly)
        require(first.stored + first.repeated == static_cast<int>(read->messages.size()),
                "a message not accounted for once");
    const vx::StoreResult again = store->store(read->messages);
    require(again.status == vx::StoreStatus::Committed && again.stored == 0, "the same message stored twice");
    return 0;
}
