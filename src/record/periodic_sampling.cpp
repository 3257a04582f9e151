#include "record/periodic_sampling.h"

#include "record/csv_text.h"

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

int newest_entry(const Readings& readings) {
    int newest = 0;
    for (int entry = 1; entry < kPendingSlots; ++entry)
        if (readings.pendingNumbers[entry] > readings.pendingNumbers[newest]) newest = entry;
    return newest;
}

// A slot may keep a reading from before the meter's last change of mode,
// older than the file begun since in the new mode: it is no sample of that
// file, and the newest reading takes its place.
bool left_from_before_the_file(const RecordingRun& run, const Readings& readings, int entry) {
    return run.sampleCount > 0 && !same_file_mode(readings.pendingModes[entry], run.file.mode) &&
           readings.pendingNumbers[entry] < run.fileFirstReading;
}

}  // namespace

bool periodic_sample_due(RecordingRun& run, const Readings& readings, TakenReading& reading) {
    if (!run.running || run.triggerOnly) return false;
    ++run.ticksSinceSample;
    if (run.ticksSinceSample != run.cycleTicks) return false;
    run.ticksSinceSample = 0;
    int entry = pick_entry(run);
    if (left_from_before_the_file(run, readings, entry)) entry = newest_entry(readings);
    reading = TakenReading{readings.pending[entry], readings.pendingModes[entry], readings.pendingNumbers[entry]};
    return true;
}

}  // namespace vx
