/*
 * Builds a command frame, its check byte taken over the first two bytes, and sets the send guard
 * before writing.
 */
#include "link/command.h"

#include "link/frame.h"

namespace vx {
namespace {

constexpr uint8_t kSendGuardTicks = 2;

}  // namespace

void send_command(LinkState& link, SerialPort& port, uint8_t code) {
    uint8_t frame[kCommandFrameLength] = {kStartByte, code, 0};
    frame[2] = check_byte(frame, 2);
    link.sendGuardTicks = kSendGuardTicks;
    port.write(frame, kCommandFrameLength);
}

}  // namespace vx
