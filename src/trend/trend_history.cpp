/*
 * Keeps the points in a ring ordered by steady time, which lets the spans be found by binary
 * search. append() guards that order, operator[] turns an age-ordered index into a slot, and the
 * other lookups build on the two. Slices hold indices, not points, and an append to a full ring
 * shifts what they mean.
 */
#include "trend/trend_history.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace vx {
namespace {

int64_t span_ms(TrendSpan span) {
    switch (span) {
        case TrendSpan::LastMinute: return 60'000;
        case TrendSpan::Last5Minutes: return 5 * 60'000;
        case TrendSpan::Last30Minutes: return 30 * 60'000;
        case TrendSpan::All: break;
    }
    return std::numeric_limits<int64_t>::max();
}

// 1, 2 or 5 times a power of ten milliseconds, at least a second.
int64_t view_step_ms(int64_t spanMs) {
    // A twelfth of the span, rounded up: a minute gives 5000 ms, itself a step, while 5 minutes
    // give 25000, which goes up to 50000.
    const int64_t least = std::max<int64_t>(1000, (spanMs + 11) / 12);
    for (int64_t power = 1000;; power *= 10)
        for (const int64_t factor : {1, 2, 5})
            if (factor * power >= least) return factor * power;
}

// Steady times are never negative: they count from the trend's start.
int64_t round_up(int64_t ms, int64_t step) { return (ms + step - 1) / step * step; }

}  // namespace

TrendHistory::TrendHistory(size_t capacity) : capacity_(capacity) {
    if (capacity == 0) throw std::invalid_argument("A trend history needs room for at least one point");
    points_.reserve(capacity);
}

void TrendHistory::append(const TrendPoint& point) {
    if (!empty() && point.steadyMs < latest().steadyMs)
        throw std::invalid_argument("Trend point at " + std::to_string(point.steadyMs) +
                                    " ms is earlier than the last one at " + std::to_string(latest().steadyMs) + " ms");
    ++appended_;
    if (points_.size() < capacity_) {
        points_.push_back(point);
        return;
    }
    // The ring is full: the new point takes the oldest one's slot, and the slot after it becomes
    // the oldest.
    points_[oldest_] = point;
    oldest_ = oldest_ + 1 == capacity_ ? 0 : oldest_ + 1;
}

const TrendPoint& TrendHistory::operator[](size_t index) const {
    // With capacity 4 and the oldest in slot 3, index 2 gives 5 and wraps to slot 1. The index is
    // not checked against size().
    const size_t slot = oldest_ + index;
    return points_[slot < capacity_ ? slot : slot - capacity_];
}

// Gives size() when every point is earlier than ms, and the first of several points at the same
// time.
size_t TrendHistory::firstAtOrAfter(int64_t ms) const {
    size_t low = 0, high = size();
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        if ((*this)[middle].steadyMs < ms) low = middle + 1;
        else high = middle;
    }
    return low;
}

TrendSlice TrendHistory::within(TrendSpan span) const {
    if (empty()) return {};
    const int64_t latestMs = latest().steadyMs;
    if (span == TrendSpan::All) {
        const int64_t fromMs = (*this)[0].steadyMs;
        // Steps are counted from the first point, not from zero, so the left edge stays put until
        // that point is dropped.
        const int64_t toMs = fromMs + round_up(latestMs - fromMs, view_step_ms(latestMs - fromMs));
        return TrendSlice{fromMs, toMs, 0, size()};
    }
    // For the last minute with the latest point at 61200 ms, the step is 5000, so the slice covers
    // 5000 to 65000. Early in a trend fromMs can be negative.
    const int64_t toMs = round_up(latestMs, view_step_ms(span_ms(span)));
    const int64_t fromMs = toMs - span_ms(span);
    return TrendSlice{fromMs, toMs, firstAtOrAfter(fromMs), size()};
}

TrendSlice TrendHistory::between(SteadyRange range) const {
    const size_t first = firstAtOrAfter(range.fromMs);
    // The end is included, hence the search from toMs + 1, which would overflow for an open-ended
    // range.
    const size_t end = range.toMs == std::numeric_limits<int64_t>::max() ? size() : firstAtOrAfter(range.toMs + 1);
    // A reversed range gives an empty slice; an end before first would make size() wrap around.
    return TrendSlice{range.fromMs, range.toMs, first, first < end ? end : first};
}

std::vector<ModeChange> TrendHistory::modeChanges(const TrendSlice& slice) const {
    std::vector<ModeChange> changes;
    // The point before the slice counts: a change right at its start is marked too.
    for (size_t i = slice.first == 0 ? 1 : slice.first; i < slice.end; ++i) {
        const uint8_t mode = (*this)[i].mode;
        if (shown_mode(mode) != shown_mode((*this)[i - 1].mode))
            changes.push_back({i, (*this)[i].steadyMs, mode_name(mode)});
    }
    return changes;
}

size_t TrendHistory::nearest(const TrendSlice& slice, int64_t ms) const {
    // The clamp keeps the result in the slice when ms lies outside it; an empty slice has no last
    // index to clamp to.
    const size_t after = std::clamp(firstAtOrAfter(ms), slice.first, slice.end - 1);
    if (after == slice.first) return after;
    // A tie goes to the earlier point: 150 between 100 and 200 picks 100.
    return ms - (*this)[after - 1].steadyMs <= (*this)[after].steadyMs - ms ? after - 1 : after;
}

}  // namespace vx
