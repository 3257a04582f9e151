#include "record/periodic_sampling.h"

#include "record/recording_run.h"

namespace vx {
namespace {

// Only three ticks in five read the port, so at a 0.1 s cycle two samples
// often see the same batch: taking its first and second reading in turn
// keeps them from storing one reading twice.
int32_t pick_sample(RecordingRun& run, const Readings& readings) {
    if (run.cycleTicks != 1) return readings.pending[0];
    const int entry = run.pickSecondReading ? 1 : 0;
    run.pickSecondReading = !run.pickSecondReading;
    return readings.pending[entry];
}

}  // namespace

bool periodic_sampling_step(RecordingRun& run, const Readings& readings, Ui& ui) {
    if (!run.running || run.triggerOnly) return false;
    ++run.ticksSinceSample;
    if (run.ticksSinceSample != run.cycleTicks) return false;
    run.ticksSinceSample = 0;
    append_sample(run, pick_sample(run, readings), ui);
    return true;
}

}  // namespace vx
