#include "meter_frames.h"

#include <algorithm>
#include <cmath>

#include "link/frame.h"

namespace vx::sim {
namespace {

constexpr uint8_t kTypeX1 = FRAME_READING | FRAME_RANGE_BIT;
constexpr uint8_t kTypeX10 = FRAME_READING;
constexpr long kDcLimit = 32700;  // counts, both DC ranges
constexpr long kAcLimit = 15000;  // counts, both AC ranges

MeterFrame withCheck(uint8_t type, uint8_t d1, uint8_t d2) {
    MeterFrame f{kStartByte, type, d1, d2, 0};
    f[4] = check_byte(f.data(), 4);
    return f;
}

// What a 16-bit converter shows of a count beyond its reach.
int16_t saturate(long counts) {
    return static_cast<int16_t>(std::clamp<long>(counts, INT16_MIN, INT16_MAX));
}

Reading scaled(uint8_t type, double milliTesla, double countsPerMilliTesla, long limit) {
    long counts = std::lround(milliTesla * countsPerMilliTesla);
    return {type, saturate(counts), counts > limit || counts < -limit};
}

}  // namespace

MeterFrame statusFrame(uint8_t flags, uint8_t errorCode) { return withCheck(FRAME_STATUS, flags, errorCode); }

MeterFrame readingFrame(uint8_t type, int16_t counts) {
    auto raw = static_cast<uint16_t>(counts);
    return withCheck(type, static_cast<uint8_t>(raw >> 8), static_cast<uint8_t>(raw & 0xFF));
}

Reading readingFor(MeterMode mode, double milliTesla) {
    switch (mode) {
    case MeterMode::DcX1: return scaled(kTypeX1, milliTesla, 10.0, kDcLimit);
    case MeterMode::DcX10: return scaled(kTypeX10, milliTesla, 100.0, kDcLimit);
    case MeterMode::Ac: break;
    }
    // Auto-ranging: the finer x10 range while the magnitude fits it.
    double magnitude = std::fabs(milliTesla);
    if (std::lround(magnitude * 100.0) <= kAcLimit) return scaled(kTypeX10, magnitude, 100.0, kAcLimit);
    return scaled(kTypeX1, magnitude, 10.0, kAcLimit);
}

}  // namespace vx::sim
