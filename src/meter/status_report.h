#pragma once
// What a status report changes in the meter's status. The session calls
// these in order and adds what the run and the judgment do.
#include <cstdint>

#include "meter/meter_status.h"
#include "meter/readings.h"

namespace vx {

// Any report of the meter off. True for the first one since start-up.
bool note_reported_off(MeterStatus& meter);
// The loading phase has ended, or the meter is reported ready for the first time.
void note_loading_ended(MeterStatus& meter, Readings& readings);
// Hold, over range, mode and automatic power-off of a ready meter.
void apply_status_flags(MeterStatus& meter, Readings& readings, uint8_t flags);
// The error code every report carries. True when the reading display shows
// the error: a meter that is loading shows none.
bool apply_error_code(MeterStatus& meter, uint8_t errorCode);

}  // namespace vx
