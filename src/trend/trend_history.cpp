#include "trend/trend_history.h"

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
    points_[oldest_] = point;
    oldest_ = oldest_ + 1 == capacity_ ? 0 : oldest_ + 1;
}

const TrendPoint& TrendHistory::operator[](size_t index) const {
    const size_t slot = oldest_ + index;
    return points_[slot < capacity_ ? slot : slot - capacity_];
}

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
    const int64_t toMs = latest().steadyMs;
    const int64_t fromMs = span == TrendSpan::All ? (*this)[0].steadyMs : toMs - span_ms(span);
    return TrendSlice{fromMs, toMs, firstAtOrAfter(fromMs), size()};
}

TrendSlice TrendHistory::between(SteadyRange range) const {
    const size_t first = firstAtOrAfter(range.fromMs);
    const size_t end = range.toMs == std::numeric_limits<int64_t>::max() ? size() : firstAtOrAfter(range.toMs + 1);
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

}  // namespace vx
