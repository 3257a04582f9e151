/*
 * Reads the window's fields afresh at each call and keeps nothing, so a run gets the values shown
 * at that moment.
 */
#include "window/window_settings.h"

#include "window/control_ids.h"

namespace vx {

RunSettings WindowRunSettings::current() {
    RunSettings settings;
    int judge = 0;
    ui_.getValue(NUM_RECORD_CYCLE, settings.cycleSeconds);
    ui_.getValue(CHECK_JUDGMENT, judge);
    ui_.getValue(NUM_MIN, settings.minimum);
    ui_.getValue(NUM_MAX, settings.maximum);
    settings.judge = judge != 0;
    return settings;
}

}  // namespace vx
