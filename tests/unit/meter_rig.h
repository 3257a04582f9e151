#pragma once
// Helpers for the tests of the meter in the window.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "meter/readings.h"
#include "tests/support/fakes.h"

namespace vx::test {

inline const std::string kFirstDataFile = "/data/VX-350lab/R240303-0905-07.csv";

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
