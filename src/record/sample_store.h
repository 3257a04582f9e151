#pragma once
#include <cstdint>

#include "app/context.h"

namespace vx {

// Appends one sample to the current file and shows the new count.
void append_sample(Context& ctx, int32_t sample);
// A full file is written and the run goes on in a new one.
void change_file_when_full(Context& ctx);
// During a meter error the run ends right after its sample, with its file.
void end_run_on_meter_error(Context& ctx);

}  // namespace vx
