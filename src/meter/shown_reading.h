#pragma once
// A reading as the reading display shows it: its counts, its pole and its value in mT.
#include <cstdint>

#include "meter/measure_mode.h"

namespace vx {

struct ShownReading {
    int32_t counts = 0;  // signed in DC, magnitudes in AC; the x1 range of AC scaled by ten
    uint8_t mode = MODE_DC_X1;
    bool overRange = false;
    bool acX1Range = false;
};

// N is a positive DC reading, S a negative one; AC and zero have no pole.
enum class Pole : uint8_t { None, N, S };

inline Pole pole_of(int32_t counts, uint8_t mode) {
    if (!mode_rules(mode).hasPole || counts == 0) return Pole::None;
    return counts > 0 ? Pole::N : Pole::S;
}

inline Pole pole_of(const ShownReading& reading) { return pole_of(reading.counts, reading.mode); }

// An AC x1-range value keeps its scale also when a status frame after it in
// the same batch has already switched the mode to DC x1.
inline int counts_per_millitesla(uint8_t mode, bool acX1Range) {
    return acX1Range ? mode_rules(MODE_AC_X1).countsPerMillitesla : mode_rules(mode).countsPerMillitesla;
}

// The value with the display's polarity as its sign; meaningless over range.
inline double millitesla(const ShownReading& reading) {
    return static_cast<double>(reading.counts) / counts_per_millitesla(reading.mode, reading.acX1Range);
}

}  // namespace vx
