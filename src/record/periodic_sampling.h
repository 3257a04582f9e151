#pragma once
#include "meter/readings.h"
#include "record/recording_state.h"

namespace vx {

// Counts a tick of a periodic run; true when samples are due.
bool periodic_sample_due(RecordingRun& run);

// The next reading that the samples due store; false once there is none.
// At the meter's own pace that is every reading not stored yet, oldest first,
// and nothing when none came; a longer cycle takes the first reading of the
// latest batch, once, and nothing when that batch is a cycle old or older.
bool next_due_reading(RecordingRun& run, Readings& readings, TakenReading& taken);

// The run ends: at the meter's own pace, the readings read so far are due.
void readings_due_at_the_end(RecordingRun& run);

}  // namespace vx
