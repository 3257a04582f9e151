#pragma once
#include "posix/wakeups.h"
#include "console/recorder.h"

namespace vx {

// Hands every wake-up to the recorder until it has finished; its exit status.
int run_record_loop(Recorder& recorder, Wakeups& wakeups);

}  // namespace vx
