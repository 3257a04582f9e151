#pragma once
// A recording run: its kind, its samples and the file they go to.
#include <cstdint>

#include "record/clock.h"
#include "record/file_settings.h"

namespace vx {

inline constexpr int kFileSamples = 12000;  // samples per data file

struct RecordingRun {
    bool running = false;
    RunSettings settings;          // of the run, from its start
    int32_t cycleTicks = 0;        // 0.1 s ticks per periodic sample
    uint16_t ticksSinceSample = 0;
    bool samplesDue = false;       // until the readings due are stored
    // Samples the run may still store, all files together; without a limit, -1.
    int64_t samplesLeft = -1;
    // Samples of the current file, each as encode_sample keeps it.
    int32_t samples[kFileSamples + 10] = {};
    uint16_t sampleCount = 0;
    // The meter's automatic power-off was switched off for the run.
    bool restoreAutoOff = false;
    LocalTime fileStart;           // when the current file was begun
    char fileName[260] = {};       // of the current file, without its directory
    int fileNumber = 0;            // of the current file in the run, 1 for the first
    FileSettings file;             // of the current file, from its first sample on
    uint32_t fileFirstReading = 0; // the number of the reading that began the current file
};

}  // namespace vx
