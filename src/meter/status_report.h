#pragma once
// What a status report changes in the meter's status and on its indicators.
// The session calls these in order and adds what the run and the judgment do.
#include <cstdint>

#include "meter/meter_status.h"
#include "meter/readings.h"
#include "window/ui.h"

namespace vx {

// A meter that was on is reported off: everything but POWER is locked, the
// displays but the file name blank.
void show_switched_off(MeterStatus& meter, Ui& ui);
// Any report of the meter off; the first one since start-up dims the controls.
void note_reported_off(MeterStatus& meter, Ui& ui);
// A report of the meter on.
void show_switched_on(MeterStatus& meter, Ui& ui);
void show_loading(MeterStatus& meter, Ui& ui);
// The loading phase has ended, or the meter is reported ready for the first time.
void show_loading_ended(MeterStatus& meter, Readings& readings, bool triggerOnly, Ui& ui);
// Hold, over range, mode and automatic power-off of a ready meter.
void apply_status_flags(MeterStatus& meter, Readings& readings, uint8_t flags, Ui& ui);
// The error code every report carries.
void apply_error_code(MeterStatus& meter, uint8_t errorCode, Ui& ui);

}  // namespace vx
