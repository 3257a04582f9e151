#include "meter/reading_frame.h"

#include <cstdlib>

#include "meter/display_texts.h"
#include "meter/reading_text.h"
#include "window/colours.h"
#include "window/control_ids.h"

namespace vx {
namespace {

constexpr int32_t kDcRangeLimit = 32700;   // counts, either range
constexpr int32_t kAcRangeLimit = 15000;   // counts, either range
constexpr int32_t kOverRangeValue = 500000;  // beyond any reading: marks over range
constexpr int32_t kAcX1Scale = 10;         // x1 counts are 0.1 mT, stored as 0.01 mT

}  // namespace

void take_reading(Readings& readings, MeterStatus& meter, const ReadingReport& report) {
    readings.acX1Range = false;
    const int32_t v = report.value;
    readings.latest = v;
    // Judged against the mode the meter was in before this frame told its range.
    const bool ac = is_ac_mode(meter.mode);
    const int32_t limit = ac ? kAcRangeLimit : kDcRangeLimit;
    const bool over = v > limit || v < -limit;
    readings.overRange = over;

    int32_t stored = v;
    if (over) stored = v > 0 ? kOverRangeValue : -kOverRangeValue;
    if (ac) {
        stored = std::abs(stored);
        if (!report.x1Range) {
            meter.mode = MODE_AC_X10;
        } else if (!over) {
            meter.mode = MODE_AC_X1;
            stored *= kAcX1Scale;
            readings.acX1Range = true;
        }
        readings.latest = stored;
    }
    readings.latestMode = meter.mode;
    ++readings.inBatch;
    queue_reading(readings, stored, meter.mode);
}

void show_latest_reading(Readings& readings, const MeterStatus& meter, Ui& ui) {
    grey_reading_polarity(ui);
    if (!is_ac_mode(meter.mode)) {
        if (readings.latest > 0) ui.setAttribute(INDICATOR_READING_N, ATTR_TEXT_COLOR, kBlue);
        if (readings.latest < 0) ui.setAttribute(INDICATOR_READING_S, ATTR_TEXT_COLOR, kRed);
    }
    if (readings.overRange) {
        ui.setValue(DISPLAY_READING, kNoValueText);
        return;
    }
    // After MODE the first readings may still be of the old mode: skip them.
    if (readings.displayUpdatesToSkip > 0) {
        --readings.displayUpdatesToSkip;
        return;
    }
    ui.setValue(DISPLAY_READING, reading_text(std::abs(readings.latest), meter.mode, readings.acX1Range));
}

void grey_reading_polarity(Ui& ui) {
    ui.setAttribute(INDICATOR_READING_N, ATTR_TEXT_COLOR, kGrey);
    ui.setAttribute(INDICATOR_READING_S, ATTR_TEXT_COLOR, kGrey);
}

}  // namespace vx
