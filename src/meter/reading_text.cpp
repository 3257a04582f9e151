#include "meter/reading_text.h"

namespace vx {

std::string reading_text(int32_t magnitude, uint8_t mode, bool acX1Range) {
    // An AC x1-range value keeps its scale of ten, also when a status frame
    // after it in the same batch has already switched the mode to DC x1.
    if (mode == 0 && !acX1Range) return std::to_string(magnitude / 10) + '.' + std::to_string(magnitude % 10);
    std::string text = std::to_string(magnitude / 100) + '.' + std::to_string((magnitude % 100) / 10);
    if (!acX1Range) text += std::to_string((magnitude % 100) % 10);
    return text;
}

}  // namespace vx
