#include "record/periodic_sampling.h"

namespace vx {
namespace {

// A reading from before the meter's last change of mode is older than the
// file begun since in the new mode: it is no sample of that file.
bool left_from_before_the_file(const RecordingRun& run, const TakenReading& taken) {
    return run.sampleCount > 0 && !same_file_mode(taken.reading.mode, run.file.mode) &&
           taken.number < run.fileFirstReading;
}

bool every_reading_once(const RecordingRun& run) { return run.cycleTicks == 1; }

}  // namespace

bool periodic_sample_due(RecordingRun& run) {
    if (!run.running || run.settings.triggerOnly) return false;
    ++run.ticksSinceSample;
    if (run.ticksSinceSample != run.cycleTicks) return false;
    run.ticksSinceSample = 0;
    run.samplesDue = true;
    return true;
}

bool next_due_reading(RecordingRun& run, Readings& readings, TakenReading& taken) {
    if (!run.samplesDue || run.samplesLeft == 0) return false;
    if (!every_reading_once(run)) {
        run.samplesDue = false;
        return take_first_of_latest_batch(readings, run.cycleTicks, taken);
    }
    while (take_oldest_reading(readings, taken))
        if (!left_from_before_the_file(run, taken)) return true;
    run.samplesDue = false;
    return false;
}

void readings_due_at_the_end(RecordingRun& run) {
    run.samplesDue = every_reading_once(run) && !run.settings.triggerOnly;
}

}  // namespace vx
