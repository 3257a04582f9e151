#pragma once
#include "meter/readings.h"
#include "platform/ui.h"
#include "record/recording_state.h"

namespace vx {

// Counts a tick of a periodic run; true when it stored a sample.
bool periodic_sampling_step(RecordingRun& run, Readings& readings, Ui& ui);

}  // namespace vx
