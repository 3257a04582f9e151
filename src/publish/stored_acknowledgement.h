#pragma once
// A collector's word, after its commit, on which messages of a station's
// outbox its database holds: {"collector":NAME,"outbox":ID,"msgs":[[FIRST,LAST],...]}.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vx {

struct StoredAcknowledgement {
    std::string collector, outbox;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;  // first to last, both held
};

// Longer payloads are no acknowledgement and are not read.
inline constexpr std::size_t kAcknowledgementBytesMax = 1 << 20;

// False with the reason when `payload` is no acknowledgement.
bool read_stored_acknowledgement(std::string_view payload, StoredAcknowledgement& acknowledgement,
                                 std::string& problem);

}  // namespace vx
