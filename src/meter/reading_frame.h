#pragma once
#include "link/receive_scan.h"
#include "meter/meter_status.h"
#include "meter/readings.h"
#include "window/ui.h"

namespace vx {

// Takes a reading in the meter's current mode; an AC reading also tells the range.
void take_reading(Readings& readings, MeterStatus& meter, const ReadingReport& report);
// Shows the latest reading with its polarity, after a batch that held readings.
void show_latest_reading(Readings& readings, const MeterStatus& meter, Ui& ui);
// Both polarity indicators of the reading grey.
void grey_reading_polarity(Ui& ui);

}  // namespace vx
