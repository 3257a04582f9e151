#include "meter/reading_text.h"

#include "meter/shown_reading.h"

namespace vx {

std::string reading_text(int32_t magnitude, uint8_t mode, bool acX1Range) {
    if (counts_per_millitesla(mode, acX1Range) == 10)
        return std::to_string(magnitude / 10) + '.' + std::to_string(magnitude % 10);
    std::string text = std::to_string(magnitude / 100) + '.' + std::to_string((magnitude % 100) / 10);
    if (!acX1Range) text += std::to_string((magnitude % 100) % 10);
    return text;
}

}  // namespace vx
