#include "record/periodic_sampling.h"

#include "record/csv_text.h"

namespace vx {
namespace {

// A reading from before the meter's last change of mode is older than the
// file begun since in the new mode: it is no sample of that file.
bool left_from_before_the_file(const RecordingRun& run, const TakenReading& reading) {
    return run.sampleCount > 0 && !same_file_mode(reading.mode, run.file.mode) &&
           reading.number < run.fileFirstReading;
}

// At the meter's own pace every reading becomes a sample once, in order,
// although only three ticks in five read the port; a longer cycle samples
// the newest reading at its time.
TakenReading pick_sample(const RecordingRun& run, Readings& readings) {
    if (run.cycleTicks != 1) return take_newest_reading(readings);
    TakenReading reading = take_oldest_reading(readings);
    while (left_from_before_the_file(run, reading) && readings.queuedCount > 0) reading = take_oldest_reading(readings);
    return reading;
}

}  // namespace

bool periodic_sample_due(RecordingRun& run, Readings& readings, TakenReading& reading) {
    if (!run.running || run.triggerOnly) return false;
    ++run.ticksSinceSample;
    if (run.ticksSinceSample != run.cycleTicks) return false;
    run.ticksSinceSample = 0;
    reading = pick_sample(run, readings);
    return true;
}

}  // namespace vx
