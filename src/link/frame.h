#pragma once
// Frames between the PC and the meter: 3-byte commands out, 5-byte meter frames in.
#include <cstdint>

namespace vx {

inline constexpr uint8_t kStartByte = 0x02;
inline constexpr int kCommandFrameLength = 3;
inline constexpr int kMeterFrameLength = 5;

// Command codes
inline constexpr uint8_t CMD_POWER = 0xC1;
inline constexpr uint8_t CMD_HOLD = 0xC2;
inline constexpr uint8_t CMD_ZERO = 0xC3;
inline constexpr uint8_t CMD_MODE = 0xC4;
inline constexpr uint8_t CMD_AUTO_OFF = 0xC5;

// Meter frame types
inline constexpr uint8_t FRAME_STATUS = 0xA1;
inline constexpr uint8_t FRAME_READING = 0xA2;     // also 0xAA: the range bit set
inline constexpr uint8_t FRAME_RANGE_BIT = 0x08;   // set: x1 range

// Status flags
inline constexpr uint8_t STATUS_POWER = 0x01;
inline constexpr uint8_t STATUS_HOLD = 0x02;
inline constexpr uint8_t STATUS_LOADING = 0x04;
inline constexpr uint8_t STATUS_OVER_RANGE = 0x08;
inline constexpr uint8_t STATUS_AUTO_OFF_DISABLED = 0x10;
inline constexpr int STATUS_MODE_SHIFT = 6;

// The 8-bit sum of the bytes, inverted: the last byte of every frame.
uint8_t check_byte(const uint8_t* bytes, int count);

}  // namespace vx
