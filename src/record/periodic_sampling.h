#pragma once
#include "app/context.h"

namespace vx {

// The last step of every tick while a periodic run goes on.
void periodic_sampling_step(Context& ctx);

}  // namespace vx
