/*
 * Gathers message numbers by station and outbox in sorted sets, and writes them as JSON
 * acknowledgements with inclusive ranges. The held and refused calls fill the sets; building the
 * messages leaves them as they are, so the same numbers come again until clear is called.
 */
#include "publish/acknowledgements.h"

#include "publish/station_messages.h"
#include "record/result_record.h"

namespace vx {
namespace {

using Range = std::pair<int64_t, int64_t>;

// The set yields ascending numbers without duplicates, so looking at the last range is enough: 3,
// 4, 5, 9 become [3,5] and [9,9].
std::vector<Range> ranges_of(const std::set<int64_t>& numbers) {
    std::vector<Range> ranges;
    for (const int64_t n : numbers) {
        if (!ranges.empty() && ranges.back().second + 1 == n) ranges.back().second = n;
        else ranges.emplace_back(n, n);
    }
    return ranges;
}

std::string ranges_text(std::span<const Range> ranges) {
    std::string text = "[";
    for (const Range& r : ranges)
        text += (text.size() > 1 ? ",[" : "[") + std::to_string(r.first) + "," + std::to_string(r.second) + "]";
    return text + "]";
}

// The refused ranges that fall within [first, last].
std::vector<Range> within(const std::vector<Range>& ranges, int64_t first, int64_t last) {
    std::vector<Range> found;
    // Overlapping ranges are cut to the bounds: [5,20] within 10 to 15 gives [10,15].
    for (const Range& r : ranges)
        if (r.second >= first && r.first <= last) found.emplace_back(std::max(r.first, first), std::min(r.second, last));
    return found;
}

}  // namespace

void Acknowledgements::held(std::string_view station, const Receipt& receipt) {
    outboxes_[{std::string(station), receipt.outbox}].all.insert(receipt.msg);
}

void Acknowledgements::refused(std::string_view station, const Receipt& receipt) {
    Numbers& numbers = outboxes_[{std::string(station), receipt.outbox}];
    // A refused number goes into both sets, so it is acknowledged under "msgs" like a stored one
    // and also named under "refused".
    numbers.all.insert(receipt.msg);
    numbers.refused.insert(receipt.msg);
}

std::vector<Acknowledgement> Acknowledgements::messages(std::string_view collector) const {
    std::vector<Acknowledgement> messages;
    for (const auto& [key, numbers] : outboxes_) {
        const std::vector<Range> all = ranges_of(numbers.all), refused = ranges_of(numbers.refused);
        // With 256 ranges to a message, 600 ranges make three messages of 256, 256 and 88.
        for (std::size_t at = 0; at < all.size(); at += kRangesPerAcknowledgement) {
            const std::span<const Range> part =
                std::span(all).subspan(at, std::min(kRangesPerAcknowledgement, all.size() - at));
            std::string payload = "{\"collector\":" + json_text(collector) + ",\"outbox\":" + json_text(key.second) +
                                  ",\"msgs\":" + ranges_text(part);
            // Every refused number is also in all, so it lies between the bounds of exactly one
            // part and is told once.
            const std::vector<Range> refusedHere = within(refused, part.front().first, part.back().second);
            if (!refusedHere.empty()) payload += ",\"refused\":" + ranges_text(refusedHere);
            messages.push_back({station_topic(key.first, "stored"), payload + "}"});
        }
    }
    return messages;
}

}  // namespace vx
