#pragma once
// The trend as a session tells it: every reading, gap and capture a point of
// the history, timed as it arrived, and the judgment's limits and the
// running recording kept for the view.
#include <optional>
#include <string>
#include <utility>

#include "trend/trend_clock.h"
#include "session/session_events.h"
#include "trend/trend_history.h"
#include "trend/trend_statistics.h"

namespace vx {

// What shows the trend: told after every tick of the session.
class TrendView {
public:
    virtual ~TrendView() = default;
    virtual void showLatest() = 0;
};

// The samples stored in the running recording's current file, as its dCount counts them.
struct RecordingFigures {
    std::string fileName;
    int stored = 0;
    TrendStatistics statistics;
};

class TrendFeed : public SessionObserver {
public:
    // The trend starts now: its steady times count from here.
    TrendFeed(TrendHistory& history, TrendClock& clock);

    // None: nothing is shown, the points are still kept.
    void setView(TrendView* view) { view_ = view; }

    const TrendHistory& history() const { return history_; }
    // Minimum and maximum in mT while judgment is on.
    std::optional<std::pair<double, double>> limits() const;
    // The running recording's current file; none between runs.
    const std::optional<RecordingFigures>& recording() const { return recording_; }

    void readingShown(const ReadingShown& shown) override;
    void meterStatusChanged(const MeterStatusChanged& changed) override;
    void captureJudged(const ResultRecord& record) override;
    void fileStarted(const ResultRecord& file) override;
    void sampleStored(const ResultRecord& record) override;
    void runEnded(RunEnd why) override;
    void linkLost(std::string_view reason) override;
    void judgmentChanged(const Judgment& judgment) override;
    void tickEnded() override;

private:
    // Steady ms since the trend began; notes a change of the wall clock.
    int64_t nowMs();
    // A point at `steadyMs` of the trend, or later than the one before: points
    // never go back, and no two share a time.
    TrendPoint pointAt(int64_t steadyMs) const;
    TrendPoint readingPoint(const ShownReading& reading, int64_t steadyMs);
    void append(const TrendPoint& point);
    // The meter stopped giving readings: it reported an error, was switched off,
    // began loading, or its link was lost.
    void appendGap();

    TrendHistory& history_;
    TrendClock& clock_;
    int64_t startMs_;
    // Kept while the clocks only wobble, so that the chart's time axis stands
    // still between its steps and the export's times step as its seconds do.
    int64_t wallMinusSteadyMs_;
    TrendView* view_ = nullptr;
    Judgment judgment_;
    std::optional<RecordingFigures> recording_;
    uint8_t latestMode_ = MODE_DC_X1;
    int64_t notBeforeMs_ = 0;
};

}  // namespace vx
