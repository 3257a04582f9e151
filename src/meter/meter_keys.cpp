#include "meter/meter_keys.h"

#include "link/command.h"
#include "link/frame.h"
#include "meter/display_texts.h"
#include "meter/reading_frame.h"
#include "window/colours.h"
#include "window/control_ids.h"

namespace vx {
namespace {

// MODE blanks the reading for the batches that may still carry the old mode.
constexpr uint8_t kReadingsSkippedAfterMode = 3;

bool key_may_send(const LinkState& link) { return link.sendGuardTicks == 0; }

}  // namespace

void press_power(LinkState& link, SerialPort& port) {
    if (key_may_send(link)) send_command(link, port, CMD_POWER);
}

void press_hold(LinkState& link, SerialPort& port) {
    if (key_may_send(link)) send_command(link, port, CMD_HOLD);
}

void press_mode(LinkState& link, SerialPort& port, const MeterStatus& meter, Readings& readings, Ui& ui) {
    if (!key_may_send(link) || meter.hold) return;
    ui.setValue(DISPLAY_READING, kClearedText);
    grey_reading_polarity(ui);
    send_command(link, port, CMD_MODE);
    readings.displayUpdatesToSkip = kReadingsSkippedAfterMode;
}

void press_zero(LinkState& link, SerialPort& port, Ui& ui) {
    if (!key_may_send(link)) return;
    ui.setAttribute(INDICATOR_CAPTURE_N, ATTR_TEXT_COLOR, kGrey);
    ui.setAttribute(INDICATOR_CAPTURE_S, ATTR_TEXT_COLOR, kGrey);
    ui.setValue(DISPLAY_CAPTURE, kNoValueText);
    ui.setAttribute(INDICATOR_OK, ATTR_TEXT_COLOR, kGrey);
    ui.setAttribute(INDICATOR_NG, ATTR_TEXT_COLOR, kGrey);
    send_command(link, port, CMD_ZERO);
}

}  // namespace vx
