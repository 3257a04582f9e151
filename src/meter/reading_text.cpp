/*
 * Builds the display's strings from integer counts by division and remainder, so digits are cut,
 * not rounded.
 */
#include "meter/reading_text.h"

#include <cstdlib>

namespace vx {

std::string reading_text(int32_t magnitude, uint8_t mode, bool acX1Range) {
    if (counts_per_millitesla(mode, acX1Range) == 10)
        return std::to_string(magnitude / 10) + '.' + std::to_string(magnitude % 10);
    // In DC x10, 1234 counts give "12.34". An AC x1 count of 12340 gives "123.4", without the zero
    // its scaling added.
    std::string text = std::to_string(magnitude / 100) + '.' + std::to_string((magnitude % 100) / 10);
    if (!acX1Range) text += std::to_string((magnitude % 100) % 10);
    return text;
}

std::string shown_text(const ShownReading& reading) {
    if (reading.overRange) return std::string(kNoValueText);
    return reading_text(std::abs(reading.counts), reading.mode, reading.acX1Range);
}

std::string error_text(uint8_t errorCode) { return "Err" + std::to_string(errorCode); }

}  // namespace vx
