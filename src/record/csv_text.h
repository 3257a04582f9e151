#pragma once
// The text of a data file, built in memory so that it can be written in one go.
#include <string>

#include "app/monitor_state.h"

namespace vx {

// The settings the file shows, as the window holds them at the moment of writing.
struct CsvSettings {
    float recordCycle = 0.0f;  // seconds
    bool judge = false;
    float minimum = 0.0f, maximum = 0.0f;  // mT
};

// Header and one line per sample. Takes the trigger marks off the samples in
// data_buf as it goes; max_value must already hold the largest sample.
std::string csv_text(MonitorState& st, const CsvSettings& settings);

}  // namespace vx
