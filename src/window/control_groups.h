#pragma once
#include <array>

#include "window/control_ids.h"

namespace vx {

// The operable controls that are dimmed and undimmed together (all but SW_POWER).
inline constexpr std::array<int, 13> kFunctionControls = {
    SW_HOLD, SW_MODE, SW_ZERO, SW_TRIGGER, SW_RECORD, SW_OPEN_DATA, NUM_RECORD_CYCLE,
    CHECK_TRIG_ONLY, CHECK_JUDGMENT, NUM_MIN, NUM_MAX, OPTION_POLARITY, OPTION_MAGNITUDE};

// The indicator texts that are greyed together.
inline constexpr std::array<int, 12> kIndicatorTexts = {
    INDICATOR_LOADING, INDICATOR_READING_N, INDICATOR_READING_S, INDICATOR_REAL, INDICATOR_HOLD, INDICATOR_DC,
    INDICATOR_DC10, INDICATOR_AC, INDICATOR_CAPTURE_N, INDICATOR_CAPTURE_S, INDICATOR_OK, INDICATOR_NG};

}  // namespace vx
