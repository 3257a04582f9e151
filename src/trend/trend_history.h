#pragma once
// The latest readings in a ring of fixed size: memory stays
// bounded however long the monitor runs, the oldest reading going first.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "trend/trend_point.h"

namespace vx {

// 24 h at 5 readings a second; 12 h at the ten a second the meter sends.
inline constexpr size_t kTrendCapacity = 432'000;

enum class TrendSpan { LastMinute, Last5Minutes, Last30Minutes, All };

// A stretch of steady time, both ends included; open-ended by default, as
// for a recording still running.
struct SteadyRange {
    int64_t fromMs = 0;
    int64_t toMs = std::numeric_limits<int64_t>::max();

    bool operator==(const SteadyRange&) const = default;
};

// The points of a stretch of time: history indices [first, end), valid until
// the next append. fromMs..toMs is the time the stretch covers, which may
// reach before its first point (a minute of which only 20 s were read).
struct TrendSlice {
    int64_t fromMs = 0;
    int64_t toMs = 0;
    size_t first = 0;
    size_t end = 0;

    size_t size() const { return end - first; }
    bool empty() const { return end == first; }
};

// Where the mode shown to the user changes: the chart marks it with the new mode's name.
struct ModeChange {
    size_t index = 0;
    int64_t steadyMs = 0;
    std::string_view name;
};

class TrendHistory {
public:
    // The memory is reserved at once but taken from the system as points arrive.
    explicit TrendHistory(size_t capacity = kTrendCapacity);

    // Throws std::invalid_argument for a point earlier than the last one:
    // the spans are found by time, which needs points in order.
    void append(const TrendPoint& point);

    size_t size() const { return points_.size(); }
    size_t capacity() const { return capacity_; }
    bool empty() const { return points_.empty(); }
    // 0 is the oldest point held.
    const TrendPoint& operator[](size_t index) const;
    const TrendPoint& latest() const { return (*this)[size() - 1]; }
    // Every point ever appended, including those dropped since: a change
    // shows as a different count.
    uint64_t appendedCount() const { return appended_; }

    // The span as the chart shows it, up to a step past the latest point: the
    // end moves on in round steps of about a twelfth of the span, so the time
    // axis stays still between them. All begins at the first point.
    TrendSlice within(TrendSpan span) const;
    TrendSlice between(SteadyRange range) const;
    std::vector<ModeChange> modeChanges(const TrendSlice& slice) const;
    // The index of the point nearest in time to `ms` within the slice; the slice must not be empty.
    size_t nearest(const TrendSlice& slice, int64_t ms) const;

private:
    size_t firstAtOrAfter(int64_t ms) const;

    size_t capacity_;
    std::vector<TrendPoint> points_;
    size_t oldest_ = 0;  // where the ring starts once full
    uint64_t appended_ = 0;
};

}  // namespace vx
