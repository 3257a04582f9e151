#include "trend/trend_feed.h"

#include <algorithm>
#include <cstdlib>

#include "judge/judgment.h"

namespace vx {
namespace {

// The meter sends a reading every 0.1 s; the readings of one batch arrived
// over the time before it.
constexpr int64_t kReadingIntervalMs = 100;
// The two clocks are read one after the other, each to the millisecond: their
// difference wobbles by that much, and only a larger change is the wall clock's.
constexpr int64_t kWallWobbleMs = 10;

}  // namespace

TrendFeed::TrendFeed(TrendHistory& history, TrendClock& clock) : history_(history), clock_(clock) {
    const TrendTime start = clock.now();
    startMs_ = start.steadyMs;
    wallMinusSteadyMs_ = start.wallMs - start.steadyMs;
}

int64_t TrendFeed::nowMs() {
    const TrendTime now = clock_.now();
    const int64_t wallMinusSteadyMs = now.wallMs - now.steadyMs;
    if (std::abs(wallMinusSteadyMs - wallMinusSteadyMs_) > kWallWobbleMs) wallMinusSteadyMs_ = wallMinusSteadyMs;
    return now.steadyMs - startMs_;
}

std::optional<std::pair<double, double>> TrendFeed::limits() const {
    if (!judgment_.on) return std::nullopt;
    return std::pair<double, double>(judgment_.minimum, judgment_.maximum);
}

TrendPoint TrendFeed::pointAt(int64_t steadyMs) const {
    TrendPoint point;
    point.steadyMs = std::max(steadyMs, notBeforeMs_);
    point.wallMs = startMs_ + point.steadyMs + wallMinusSteadyMs_;
    point.mode = latestMode_;
    return point;
}

TrendPoint TrendFeed::readingPoint(const ShownReading& reading, int64_t steadyMs) {
    latestMode_ = reading.mode;
    TrendPoint point = pointAt(steadyMs);
    point.overRange = reading.overRange;
    if (!reading.overRange) point.value = millitesla(reading);
    return point;
}

void TrendFeed::readingShown(const ReadingShown& shown) {
    if (shown.errorCode != 0) return appendGap();
    const std::span<const ShownReading> readings = shown.batch;
    if (readings.empty()) return;
    const int64_t arrivalMs = nowMs();
    const auto count = static_cast<int64_t>(readings.size());
    // A burst after a stall cannot reach back that far: its readings share
    // the time since the point before evenly, so no two have the same time.
    const int64_t afterMs = notBeforeMs_ - 1;
    const bool squeezed = !history_.empty() && arrivalMs - (count - 1) * kReadingIntervalMs <= afterMs;
    const int64_t lastMs = std::max(arrivalMs, afterMs + count);
    for (int64_t i = 0; i < count; ++i) {
        const int64_t steadyMs = squeezed ? afterMs + (lastMs - afterMs) * (i + 1) / count
                                          : arrivalMs - (count - 1 - i) * kReadingIntervalMs;
        append(readingPoint(readings[static_cast<size_t>(i)], steadyMs));
    }
}

// One gap breaks the line however long the meter gives no readings.
void TrendFeed::appendGap() {
    if (history_.empty() || history_.latest().isGap()) return;
    TrendPoint gap = pointAt(nowMs());
    gap.meterError = true;
    append(gap);
}

void TrendFeed::meterStatusChanged(const MeterStatusChanged& changed) {
    if (changed.change == MeterChange::SwitchedOff || changed.change == MeterChange::Loading) appendGap();
}

void TrendFeed::captureJudged(const ResultRecord& record) {
    TrendPoint point = readingPoint(record.reading, nowMs());
    point.capture = true;
    point.verdict = record.verdict;
    append(point);
}

void TrendFeed::append(const TrendPoint& point) {
    history_.append(point);
    notBeforeMs_ = point.steadyMs + 1;
}

void TrendFeed::fileStarted(const ResultRecord& file) { recording_ = RecordingFigures{file.dataFile, 0, {}}; }

void TrendFeed::sampleStored(const ResultRecord& record) {
    if (!recording_) recording_ = RecordingFigures{};
    recording_->stored = record.index;
    if (record.kind == RecordKind::Capture) recording_->statistics.addCapture(record.verdict);
    if (!record.reading.overRange) recording_->statistics.addValue(record.reading.mode, millitesla(record.reading));
}

void TrendFeed::runEnded(RunEnd) { recording_.reset(); }
void TrendFeed::judgmentChanged(const Judgment& judgment) { judgment_ = judgment; }
void TrendFeed::linkLost(std::string_view) { appendGap(); }

void TrendFeed::tickEnded() {
    if (view_) view_->showLatest();
}

}  // namespace vx
