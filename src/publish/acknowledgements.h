#pragma once
// What a collector tells each station once a transaction has committed: for
// each of the station's outboxes, the msg numbers its database now holds, as
// ranges, on "vx350/<station>/stored".
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "publish/collector_messages.h"

namespace vx {

// A station's message with more ranges than this is split in several.
constexpr std::size_t kRangesPerAcknowledgement = 256;

struct Acknowledgement {
    std::string topic, payload;
};

class Acknowledgements {
public:
    // In the database (stored now or before).
    void held(std::string_view station, const Receipt& receipt);
    // Refused for good: the station forgets it too, and may say so.
    void refused(std::string_view station, const Receipt& receipt);
    bool empty() const { return outboxes_.empty(); }
    void clear() { outboxes_.clear(); }
    // One message for each station and outbox (more for many ranges), from the collector `collector`.
    std::vector<Acknowledgement> messages(std::string_view collector) const;

private:
    struct Numbers {
        std::set<int64_t> all, refused;
    };
    std::map<std::pair<std::string, std::string>, Numbers, std::less<>> outboxes_;  // by station and outbox
};

}  // namespace vx
