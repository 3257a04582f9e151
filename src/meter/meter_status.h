#pragma once
// What the meter last said about itself in a status report.
#include <cstdint>

#include "meter/measure_mode.h"

namespace vx {

struct MeterStatus {
    bool poweredOn = false;
    // Starts true, so that the first report of a meter that is on and ready
    // makes the controls operable, also when it was on before the program.
    bool loading = true;
    // Flags of the last report of a meter that is on; a report with the same
    // flags changes nothing but the error code. 0xFF: none yet.
    uint8_t lastStatusFlags = 0xFF;
    uint8_t mode = MODE_DC_X1;
    bool hold = false;
    // Loading has ended since power-on: only then are hold, range, mode and
    // automatic power-off taken from the reports.
    bool readySincePowerOn = false;
    bool autoOffEnabled = false;
    bool errorReported = false;
    uint8_t errorCode = 0;  // of the error reported; 0 when none
    // A report of the meter off has come since start-up.
    bool offReportSeen = false;
};

// Ready for readings: on, loaded, and in no error.
inline bool meter_ready(const MeterStatus& meter) {
    return meter.poweredOn && !meter.loading && meter.readySincePowerOn && !meter.errorReported;
}

}  // namespace vx
