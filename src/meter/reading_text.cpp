#include "meter/reading_text.h"

namespace vx {

std::string reading_text(int32_t b, uint8_t mode, uint8_t autoAcX1) {
    // An AC x1-range value keeps its scale of ten, also when a status frame
    // after it in the same batch has already switched the mode to DC x1.
    if (mode == 0 && !autoAcX1) return std::to_string(b / 10) + '.' + std::to_string(b % 10);
    std::string text = std::to_string(b / 100) + '.' + std::to_string((b % 100) / 10);
    if (!autoAcX1) text += std::to_string((b % 100) % 10);
    return text;
}

}  // namespace vx
