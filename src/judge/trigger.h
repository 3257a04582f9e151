#pragma once
#include <cstdint>

#include "judge/trigger_judgment.h"
#include "meter/readings.h"
#include "platform/ui.h"
#include "record/run_settings.h"

namespace vx {

// TRIGGER pressed: arms or disarms. True when it armed the trigger.
bool toggle_trigger(TriggerJudgment& trigger, Ui& ui);

// Captures the latest reading, shows it and its verdict. The sample a running
// recording stores for it, with its trigger and over-range marks.
int32_t capture_reading(TriggerJudgment& trigger, const Readings& readings, uint8_t mode,
                        const RunSettings& settings, Ui& ui);

}  // namespace vx
