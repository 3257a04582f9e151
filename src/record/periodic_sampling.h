#pragma once
#include "meter/readings.h"
#include "record/recording_state.h"

namespace vx {

// Counts a tick of a periodic run; true when a sample is due, and then the
// reading it takes.
bool periodic_sample_due(RecordingRun& run, Readings& readings, TakenReading& taken);

}  // namespace vx
