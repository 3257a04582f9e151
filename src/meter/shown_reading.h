#pragma once
// A reading as the reading display shows it, and its value in mT.
#include <cstdint>

#include "meter/measure_mode.h"

namespace vx {

struct ShownReading {
    int32_t counts = 0;  // as Readings::latest holds it: signed in DC, magnitudes in AC
    uint8_t mode = MODE_DC_X1;
    bool overRange = false;
    bool acX1Range = false;
};

// DC x1 counts are 0.1 mT; every other mode, the AC x1 range scaled by ten
// included, counts 0.01 mT. An AC x1-range value keeps its scale also when a
// status frame after it in the same batch has already switched the mode to DC x1.
inline int counts_per_millitesla(uint8_t mode, bool acX1Range) {
    return mode == MODE_DC_X1 && !acX1Range ? 10 : 100;
}

// The value with the display's polarity as its sign; meaningless over range.
inline double millitesla(const ShownReading& reading) {
    return static_cast<double>(reading.counts) / counts_per_millitesla(reading.mode, reading.acX1Range);
}

}  // namespace vx
