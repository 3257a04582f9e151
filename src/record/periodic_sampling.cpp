#include "record/periodic_sampling.h"

#include "record/recording_run.h"

namespace vx {
namespace {

// At the meter's own pace every reading becomes a sample once, in order,
// although only three ticks in five read the port; a longer cycle samples
// the newest reading at its time.
int32_t pick_sample(const RecordingRun& run, Readings& readings) {
    return run.cycleTicks == 1 ? take_oldest_reading(readings) : take_newest_reading(readings);
}

}  // namespace

bool periodic_sampling_step(RecordingRun& run, Readings& readings, Ui& ui) {
    if (!run.running || run.triggerOnly) return false;
    ++run.ticksSinceSample;
    if (run.ticksSinceSample != run.cycleTicks) return false;
    run.ticksSinceSample = 0;
    append_sample(run, pick_sample(run, readings), ui);
    return true;
}

}  // namespace vx
