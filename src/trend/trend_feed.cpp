#include "trend/trend_feed.h"

#include <algorithm>

namespace vx {
namespace {

// The meter sends a reading every 0.1 s; the readings of one batch arrived
// over the time before it.
constexpr int64_t kReadingIntervalMs = 100;

}  // namespace

TrendFeed::TrendFeed(TrendHistory& history, TrendClock& clock)
    : history_(history), clock_(clock), startMs_(clock.now().steadyMs) {}

std::optional<std::pair<double, double>> TrendFeed::limits() const {
    if (!judgment_.on) return std::nullopt;
    return std::pair<double, double>(judgment_.minimum, judgment_.maximum);
}

TrendPoint TrendFeed::pointAt(int64_t steadyMs, const TrendTime& now) const {
    TrendPoint point;
    point.steadyMs = std::max(steadyMs, notBeforeMs_);
    point.wallMs = now.wallMs - (trendMs(now) - point.steadyMs);
    point.mode = latestMode_;
    return point;
}

TrendPoint TrendFeed::readingPoint(const ShownReading& reading, int64_t steadyMs, const TrendTime& now) {
    latestMode_ = reading.mode;
    TrendPoint point = pointAt(steadyMs, now);
    point.overRange = reading.overRange;
    if (!reading.overRange) point.value = millitesla(reading);
    return point;
}

void TrendFeed::readingsTaken(std::span<const ShownReading> readings) {
    const TrendTime now = clock_.now();
    const auto count = static_cast<int64_t>(readings.size());
    for (int64_t i = 0; i < count; ++i) {
        const int64_t steadyMs = trendMs(now) - (count - 1 - i) * kReadingIntervalMs;
        append(readingPoint(readings[static_cast<size_t>(i)], steadyMs, now));
    }
}

// One gap breaks the line however long the meter gives no readings.
void TrendFeed::appendGap() {
    if (history_.empty() || history_.latest().isGap()) return;
    const TrendTime now = clock_.now();
    TrendPoint gap = pointAt(trendMs(now), now);
    gap.meterError = true;
    append(gap);
}

void TrendFeed::meterError(uint8_t) { appendGap(); }
void TrendFeed::meterOff() { appendGap(); }
void TrendFeed::meterLoading() { appendGap(); }

void TrendFeed::captureTaken(const ShownReading& reading, Verdict verdict) {
    const TrendTime now = clock_.now();
    TrendPoint point = readingPoint(reading, trendMs(now), now);
    point.capture = true;
    point.verdict = verdict;
    append(point);
}

void TrendFeed::append(const TrendPoint& point) {
    history_.append(point);
    notBeforeMs_ = point.steadyMs;
}

// A point read before the start belongs to none of the recording, one read
// after it all of it, though its reading be timed back to the same millisecond.
void TrendFeed::recordingStarted() {
    notBeforeMs_ = std::max(notBeforeMs_, trendMs(clock_.now()) + 1);
    recordingSpan_ = SteadyRange{notBeforeMs_};
}

void TrendFeed::recordingEnded() { recordingSpan_.reset(); }
void TrendFeed::judgmentChanged(const JudgmentLimits& limits) { judgment_ = limits; }

void TrendFeed::tickEnded() {
    if (view_) view_->showLatest();
}

}  // namespace vx
