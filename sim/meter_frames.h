#pragma once
// The meter's side of the frames: what it puts on the wire for a status and a reading.
#include <array>
#include <cstdint>

#include "sim_options.h"

namespace vx::sim {

using MeterFrame = std::array<uint8_t, 5>;

MeterFrame statusFrame(uint8_t flags, uint8_t errorCode);
MeterFrame readingFrame(uint8_t type, int16_t counts);

// One reading as the meter reports it.
struct Reading {
    uint8_t type = 0;     // 0xAA: x1 range (0.1 mT counts), 0xA2: x10 range (0.01 mT counts)
    int16_t counts = 0;
    bool over = false;
};

// The field as the meter in this mode reports it; AC is a magnitude and picks its range.
Reading readingFor(MeterMode mode, double milliTesla);

}  // namespace vx::sim
