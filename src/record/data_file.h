#pragma once
#include <cstdint>

#include "platform/data_files.h"
#include "platform/ui.h"
#include "record/csv_text.h"
#include "record/recording_state.h"

namespace vx {

// Writes the run's current file into the data directory, never over an older
// file; a failure is shown in a popup. No tick runs during the write.
void save_data_file(RecordingRun& run, const FileSettings& file, DataFiles& files, Ui& ui);

// The sample of largest magnitude with its trigger mark taken off; over-range
// samples take no part. Starts from `largest` and returns the new largest.
int32_t larger_sample(int32_t largest, int32_t sample);

}  // namespace vx
