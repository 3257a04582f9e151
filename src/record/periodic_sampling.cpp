#include "record/periodic_sampling.h"

namespace vx {
namespace {

// Only three ticks in five read the port, so at a 0.1 s cycle two samples
// often see the same batch: taking its first and second reading in turn
// keeps them from storing one reading twice.
int pick_entry(RecordingRun& run) {
    if (run.cycleTicks != 1) return 0;
    const int entry = run.pickSecondReading ? 1 : 0;
    run.pickSecondReading = !run.pickSecondReading;
    return entry;
}

}  // namespace

bool periodic_sample_due(RecordingRun& run, const Readings& readings, int32_t& sample, uint8_t& mode) {
    if (!run.running || run.triggerOnly) return false;
    ++run.ticksSinceSample;
    if (run.ticksSinceSample != run.cycleTicks) return false;
    run.ticksSinceSample = 0;
    const int entry = pick_entry(run);
    sample = readings.pending[entry];
    mode = readings.pendingModes[entry];
    return true;
}

}  // namespace vx
