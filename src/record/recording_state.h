#pragma once
// A recording run: its kind, its samples and the file they go to.
#include <cstdint>

#include "platform/clock.h"

namespace vx {

inline constexpr int kFileSamples = 12000;  // samples per data file

struct RecordingRun {
    bool running = false;
    // "Trig Only" chosen: captures only, no periodic samples.
    bool triggerOnly = false;
    int32_t cycleTicks = 0;        // 0.1 s ticks per periodic sample
    uint16_t ticksSinceSample = 0;
    // Samples of the current file: readings with their trigger and over-range marks.
    int32_t samples[kFileSamples + 10] = {};
    uint16_t sampleCount = 0;
    // Trigger samples in the current file of a periodic run; they take no
    // part in the measured time.
    int32_t triggerSamples = 0;
    // The meter's automatic power-off was switched off for the run.
    bool restoreAutoOff = false;
    LocalTime fileStart;           // when the current file was begun
    char fileName[260] = {};       // of the current file, without its directory
};

}  // namespace vx
