/*
 * Computes the frames' check byte: 0x02 and 0xC1 sum to 0xC3, inverted 0x3C.
 */
#include "link/frame.h"

namespace vx {

uint8_t check_byte(const uint8_t* bytes, int count) {
    uint8_t sum = 0;
    for (int i = 0; i < count; ++i) sum = static_cast<uint8_t>(sum + bytes[i]);
    return static_cast<uint8_t>(sum ^ 0xFF);
}

}  // namespace vx
