#include "session/session.h"

namespace vx {

ShownReading Session::shownReading() const {
    return ShownReading{readings.latest, meter.mode, readings.overRange, readings.acX1Range};
}

void Session::tellReadings(bool modeSettled) {
    // Readings that may still carry the old mode would be read at the wrong scale.
    if (modeSettled && batchReadingCount_ > 0)
        observer_.readingsTaken(std::span<const ShownReading>(batchReadings_, batchReadingCount_));
}

void Session::tellJudgment() {
    // Read back after every tick: a mode change cuts the limits to its range without a commit.
    const RunSettings settings = settings_.current();
    // Limits nobody judges by are no news.
    const JudgmentLimits judgment = settings.judge ? JudgmentLimits{true, settings.minimum, settings.maximum}
                                                   : JudgmentLimits{};
    if (judgment == judgmentTold_) return;
    judgmentTold_ = judgment;
    observer_.judgmentChanged(judgment);
}

}  // namespace vx
