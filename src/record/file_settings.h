#pragma once
#include <cstdint>

#include "judge/judgment.h"
#include "record/run_settings.h"

namespace vx {

// What a file shows besides its samples, taken when its first sample is stored.
struct FileSettings {
    RunSettings run;
    uint8_t mode = 0;  // the meter's measuring mode of the samples
    Judgment judgment;
};

}  // namespace vx
