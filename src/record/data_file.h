#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "record/data_files.h"
#include "window/ui.h"
#include "record/recording_state.h"

namespace vx {

enum class SaveResult { Written, AlreadyThere, Failed };

struct SaveOptions {
    // Said after the reason when the write fails: where the samples are kept.
    std::string keptNote;
    // A file that holds the very same bytes is this one, written before the
    // program ended: nothing is written again (AlreadyThere).
    bool sameBytesAreThisFile = false;
};

// Writes the run's current file into the data directory, never over another
// file: a taken name moves on to the next "_N", and the run's file name with
// it. A failure is shown in a notice. No tick runs during the write.
SaveResult save_data_file(RecordingRun& run, DataFiles& files, Ui& ui, const SaveOptions& options = {});

// The "File error" notice: the program goes on while it shows.
void show_file_error(Ui& ui, std::string_view message);

// The sample of largest magnitude with its trigger mark taken off; over-range
// samples take no part. Starts from `largest` and returns the new largest.
int32_t larger_sample(int32_t largest, int32_t sample);

}  // namespace vx
