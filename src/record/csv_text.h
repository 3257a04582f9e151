#pragma once
// The text of a data file, built in memory so that it can be written in one go.
#include <cstdint>
#include <string>

#include "record/recording_state.h"

namespace vx {

// Modes whose samples a file shows alike: the two ranges of AC are one.
bool same_file_mode(uint8_t a, uint8_t b);

// Header and one line per sample. Takes the trigger marks off the samples as
// it goes; `largest` is the sample of largest magnitude (largest_sample).
std::string data_file_text(RecordingRun& run, int32_t largest);

}  // namespace vx
