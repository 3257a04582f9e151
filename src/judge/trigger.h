#pragma once
#include <cstdint>

#include "judge/trigger_judgment.h"
#include "judge/verdict.h"
#include "meter/readings.h"
#include "window/ui.h"
#include "record/run_settings.h"

namespace vx {

// TRIGGER pressed: arms or disarms. True when it armed the trigger.
bool toggle_trigger(TriggerJudgment& trigger, Ui& ui);

struct Capture {
    int32_t sample;  // what a running recording stores: the reading with its trigger and over-range marks
    Verdict verdict;
};

// Captures the latest reading, shows it and its verdict.
Capture capture_reading(TriggerJudgment& trigger, const Readings& readings, uint8_t mode,
                        const RunSettings& settings, Ui& ui);

}  // namespace vx
