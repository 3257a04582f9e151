#pragma once
// The text of a data file, built in memory so that it can be written in one go.
#include <cstdint>
#include <string>

#include "record/recording_state.h"
#include "record/run_settings.h"

namespace vx {

// What a file shows besides its samples, as it stands when the file is written.
struct FileSettings {
    RunSettings run;
    uint8_t mode = 0;         // the meter's measuring mode
    bool byPolarity = false;  // judgment of the signed value
};

// Header and one line per sample. Takes the trigger marks off the samples as
// it goes; `largest` is the sample of largest magnitude (largest_sample).
std::string data_file_text(RecordingRun& run, const FileSettings& file, int32_t largest);

}  // namespace vx
