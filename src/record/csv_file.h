/*
 * Saves the monitor's samples to a file and tracks their largest value.
 */
#pragma once
#include <cstdint>

#include "app/context.h"

namespace vx {

void File_save(Context& ctx);
void Max_value_update(MonitorState& st, int32_t sample);

}  // namespace vx
