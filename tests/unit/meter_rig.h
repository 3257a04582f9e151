#pragma once
// Helpers for the tests of the meter in the window.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "link/frame.h"
#include "meter/measure_mode.h"
#include "meter/readings.h"
#include "tests/support/fakes.h"

namespace vx::test {

inline const std::string kFirstDataFile = "/data/VX-350lab/R240303-0905-07.csv";

// Status flags of a meter that is on, in the given mode.
inline uint8_t onFlags(uint8_t mode = MODE_DC_X1, uint8_t extra = 0) {
    return static_cast<uint8_t>(STATUS_POWER | mode << STATUS_MODE_SHIFT | extra);
}

// The readings no sample has taken yet, oldest first.
inline std::vector<int32_t> queued(Readings readings) {
    std::vector<int32_t> out;
    while (readings.queuedCount > 0) out.push_back(take_oldest_reading(readings).value);
    return out;
}

// Starts a run with the record button, lets a reading in and puts samples in
// place, as the sampling would have.
inline void startRecording(TestRig& rig, std::initializer_list<int32_t> samples) {
    rig.ui.commit(SW_RECORD);
    rig.receive(readingFrame(100));
    for (int32_t v : samples) rig.session.run.samples[rig.session.run.sampleCount++] = v;
}

}  // namespace vx::test
