#include "record/periodic_sampling.h"

namespace vx {
namespace {

// A reading from before the meter's last change of mode is older than the
// file begun since in the new mode: it is no sample of that file.
bool left_from_before_the_file(const RecordingRun& run, const TakenReading& taken) {
    return run.sampleCount > 0 && !same_file_mode(taken.reading.mode, run.file.mode) &&
           taken.number < run.fileFirstReading;
}

// At the meter's own pace every reading becomes a sample once, in order,
// although only three ticks in five read the port; a longer cycle samples
// the first reading of the latest batch.
TakenReading pick_sample(const RecordingRun& run, Readings& readings) {
    if (run.cycleTicks != 1) return take_first_of_latest_batch(readings);
    TakenReading taken = take_oldest_reading(readings);
    while (left_from_before_the_file(run, taken) && readings.queuedCount > 0) taken = take_oldest_reading(readings);
    return taken;
}

}  // namespace

bool periodic_sample_due(RecordingRun& run, Readings& readings, TakenReading& taken) {
    if (!run.running || run.settings.triggerOnly) return false;
    ++run.ticksSinceSample;
    if (run.ticksSinceSample != run.cycleTicks) return false;
    run.ticksSinceSample = 0;
    taken = pick_sample(run, readings);
    return true;
}

}  // namespace vx
