#include "record/periodic_sampling.h"

namespace vx {

void periodic_sampling_step(Context&) {}
}  // namespace vx
