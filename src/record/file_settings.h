#pragma once
#include <cstdint>

#include "record/run_settings.h"

namespace vx {

// What a file shows besides its samples, taken when its first sample is stored.
struct FileSettings {
    RunSettings run;
    uint8_t mode = 0;         // the meter's measuring mode of the samples
    bool byPolarity = false;  // judgment of the signed value
};

}  // namespace vx
