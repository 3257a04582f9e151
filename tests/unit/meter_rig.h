#pragma once
// Helpers for the tests of the meter in the window.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "meter/readings.h"
#include "record/sample.h"
#include "tests/support/fakes.h"

namespace vx::test {

inline const std::string kFirstDataFile = "/data/VX-350lab/R240303-0905-07.csv";

// The readings no sample has taken yet, oldest first, each as a sample would store it.
inline std::vector<int32_t> queued(Readings readings) {
    std::vector<int32_t> out;
    for (TakenReading taken; take_oldest_reading(readings, taken);)
        out.push_back(encode_sample(sample_of(taken.reading, false)));
    return out;
}

// Starts a run with the record button on a ready meter in DC x1, and stores
// the readings given (in counts) as its samples, one a read tick.
inline void startRecording(TestRig& rig, std::initializer_list<int16_t> readings) {
    rig.ui.setValue(NUM_RECORD_CYCLE, 0.1);
    rig.ui.commit(NUM_RECORD_CYCLE);
    rig.ui.commit(SW_RECORD);
    for (int16_t v : readings) {
        const int before = rig.session.run().sampleCount;
        rig.receive(readingFrame(v));
        for (int i = 0; i < 5 && rig.session.run().sampleCount == before; ++i) rig.ui.tick();
    }
}

}  // namespace vx::test
