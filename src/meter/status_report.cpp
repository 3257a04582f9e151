#include "meter/status_report.h"

#include <string>

#include "link/frame.h"
#include "meter/display_texts.h"
#include "meter/reading_frame.h"
#include "window/colours.h"
#include "window/control_groups.h"
#include "window/images.h"

namespace vx {
namespace {

constexpr std::string_view kAcSymbol = "~";
constexpr std::string_view kDcSymbol = " ";

void set_colour(Ui& ui, int control, int colour) { ui.setAttribute(control, ATTR_TEXT_COLOR, colour); }

}  // namespace

void show_switched_off(MeterStatus& meter, Ui& ui) {
    ui.setAttribute(SW_POWER, ATTR_IMAGE_FILE, img::kPowerOff);
    ui.setAttribute(SW_TRIGGER, ATTR_IMAGE_FILE, img::kTrigger);
    dim_function_controls(ui, true);
    grey_indicators(ui);
    // The File Name box keeps the file the run just wrote.
    for (int control : {DISPLAY_READING, DISPLAY_CAPTURE, DISPLAY_DATA_COUNT}) ui.setValue(control, kClearedText);
    set_colour(ui, TITLE_RECORD, kWhite);
    meter.readySincePowerOn = false;
}

void note_reported_off(MeterStatus& meter, Ui& ui) {
    // A meter already off at start-up is dimmed once, here.
    if (!meter.offReportSeen) dim_function_controls(ui, true);
    meter.offReportSeen = true;
    meter.loading = false;
    meter.poweredOn = false;
}

void show_switched_on(MeterStatus& meter, Ui& ui) {
    if (!meter.poweredOn) ui.setAttribute(SW_POWER, ATTR_IMAGE_FILE, img::kPowerOn);
    meter.poweredOn = true;
}

void show_loading(MeterStatus& meter, Ui& ui) {
    meter.loading = true;
    set_colour(ui, INDICATOR_LOADING, kOrange);
    ui.setValue(DISPLAY_READING, kNoValueText);
}

void show_loading_ended(MeterStatus& meter, Readings& readings, bool triggerOnly, Ui& ui) {
    set_colour(ui, INDICATOR_LOADING, kGrey);
    dim_function_controls(ui, false);
    ui.setAttribute(NUM_RECORD_CYCLE, ATTR_DIMMED, triggerOnly ? 1 : 0);
    readings.overRange = false;
    forget_queued_readings(readings);
    meter.readySincePowerOn = true;
}

void apply_status_flags(MeterStatus& meter, Readings& readings, uint8_t flags, Ui& ui) {
    meter.hold = (flags & STATUS_HOLD) != 0;
    set_colour(ui, meter.hold ? INDICATOR_REAL : INDICATOR_HOLD, kGrey);
    set_colour(ui, meter.hold ? INDICATOR_HOLD : INDICATOR_REAL, kGreen);
    readings.overRange = (flags & STATUS_OVER_RANGE) != 0;

    meter.mode = static_cast<uint8_t>(flags >> STATUS_MODE_SHIFT);
    const bool modeChanged = meter.mode != meter.modeAtLastStatus;
    const bool ac = is_ac_mode(meter.mode);
    set_colour(ui, INDICATOR_DC, kGrey);
    set_colour(ui, INDICATOR_DC10, kGrey);
    if (modeChanged) set_colour(ui, INDICATOR_AC, kGrey);
    ui.setValue(SYMBOL_AC_DC, ac ? kAcSymbol : kDcSymbol);
    if (meter.mode == MODE_DC_X1) set_colour(ui, INDICATOR_DC, kLightBlue);
    if (meter.mode == MODE_DC_X10) set_colour(ui, INDICATOR_DC10, kLightBlue);
    if (modeChanged) {
        if (ac) set_colour(ui, INDICATOR_AC, kLightBlue);
        // Judgment by polarity means nothing for AC magnitudes.
        const int boxMode = ac ? CONTROL_INDICATOR : CONTROL_OPERABLE;
        ui.setAttribute(OPTION_POLARITY, ATTR_CONTROL_MODE, boxMode);
        ui.setAttribute(OPTION_MAGNITUDE, ATTR_CONTROL_MODE, boxMode);
    }
    meter.modeAtLastStatus = meter.mode;
    meter.autoOffEnabled = (flags & STATUS_AUTO_OFF_DISABLED) == 0;
}

void apply_error_code(MeterStatus& meter, uint8_t errorCode, Ui& ui) {
    if (errorCode == 0) {
        meter.errorReported = false;
        return;
    }
    if (meter.loading) return;
    ui.setValue(DISPLAY_READING, std::string_view("Err" + std::to_string(errorCode)));
    grey_reading_polarity(ui);
    meter.errorReported = true;
    meter.errorCode = errorCode;
}

}  // namespace vx
