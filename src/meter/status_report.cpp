/*
 * Writes what a status report says into MeterStatus and the shown reading; the results tell the
 * caller about a first off report or an error to display.
 */
#include "meter/status_report.h"

#include "link/frame.h"

namespace vx {

bool note_reported_off(MeterStatus& meter) {
    const bool first = !meter.offReportSeen;
    meter.offReportSeen = true;
    meter.loading = false;
    meter.poweredOn = false;
    return first;
}

void note_loading_ended(MeterStatus& meter, Readings& readings) {
    readings.shown.overRange = false;
    // Readings queued before loading ended must not reach a later sample.
    forget_queued_readings(readings);
    meter.readySincePowerOn = true;
}

void apply_status_flags(MeterStatus& meter, Readings& readings, uint8_t flags) {
    meter.hold = (flags & STATUS_HOLD) != 0;
    readings.shown.overRange = (flags & STATUS_OVER_RANGE) != 0;
    // A mode value above 3 is stored as it came; mode_rules reads it as AC x10.
    meter.mode = static_cast<uint8_t>(flags >> STATUS_MODE_SHIFT);
    meter.autoOffEnabled = (flags & STATUS_AUTO_OFF_DISABLED) == 0;
}

bool apply_error_code(MeterStatus& meter, uint8_t errorCode) {
    if (errorCode == 0) {
        meter.errorReported = false;
        return false;
    }
    // The error flag stays as it was during loading.
    if (meter.loading) return false;
    meter.errorReported = true;
    meter.errorCode = errorCode;
    return true;
}

}  // namespace vx
