/*
 * Turns a collector's acknowledgement into ranges of message numbers, checking size, then JSON
 * shape, then each range, and stopping at the first problem with its reason.
 */
#include "publish/stored_acknowledgement.h"

#include <nlohmann/json.hpp>

namespace vx {

bool read_stored_acknowledgement(std::string_view payload, StoredAcknowledgement& out, std::string& problem) {
    if (payload.size() > kAcknowledgementBytesMax) {
        problem = "longer than " + std::to_string(kAcknowledgementBytesMax) + " bytes";
        return false;
    }
    // With the last argument false, bad JSON gives a discarded value instead of an exception, so
    // it ends as a reason like the rest.
    const nlohmann::json json = nlohmann::json::parse(payload, nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        problem = "not a JSON object";
        return false;
    }
    const auto outbox = json.find("outbox"), msgs = json.find("msgs"), collector = json.find("collector");
    if (outbox == json.end() || !outbox->is_string() || msgs == json.end() || !msgs->is_array()) {
        problem = "no \"outbox\" text and \"msgs\" list";
        return false;
    }
    StoredAcknowledgement read;
    read.outbox = outbox->get<std::string>();
    if (collector != json.end() && collector->is_string()) read.collector = collector->get<std::string>();
    for (const nlohmann::json& range : *msgs) {
        // The unsigned test turns away negative numbers and fractions before get converts them.
        // [3,3] is one message; [0,4] and [5,4] are refused below, while an empty list passes with
        // no ranges.
        const bool pair = range.is_array() && range.size() == 2 && range[0].is_number_unsigned() &&
                          range[1].is_number_unsigned();
        if (!pair || range[0].get<std::uint64_t>() < 1 || range[0].get<std::uint64_t>() > range[1].get<std::uint64_t>()) {
            problem = "a range in \"msgs\" is not [FIRST,LAST] with 1 <= FIRST <= LAST";
            return false;
        }
        read.ranges.emplace_back(range[0].get<std::uint64_t>(), range[1].get<std::uint64_t>());
    }
    // Assigned only after every range has passed, so a refused payload leaves the caller's value
    // untouched.
    out = std::move(read);
    return true;
}

}  // namespace vx
