/*
 * Turns a key press into one command on the link, refused while the send guard still counts down
 * or, for MODE, while the meter holds.
 */
#include "meter/meter_keys.h"

#include "link/command.h"
#include "link/frame.h"

namespace vx {
namespace {

constexpr uint8_t command_of(MeterKey key) {
    switch (key) {
    case MeterKey::Power: return CMD_POWER;
    case MeterKey::Hold: return CMD_HOLD;
    case MeterKey::Mode: return CMD_MODE;
    case MeterKey::Zero: return CMD_ZERO;
    }
    return CMD_POWER;
}

}  // namespace

bool press_key(MeterKey key, LinkState& link, SerialPort& port, const MeterStatus& meter, Readings& readings) {
    if (link.sendGuardTicks != 0) return false;
    if (key == MeterKey::Mode && meter.hold) return false;
    send_command(link, port, command_of(key));
    // Set only after the command went out, so a refused MODE press makes the display skip nothing.
    if (key == MeterKey::Mode) readings.displayUpdatesToSkip = kUpdatesSkippedAfterMode;
    return true;
}

}  // namespace vx
