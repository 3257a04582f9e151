#pragma once
// The trigger: armed by the user or by a trigger-only run, it lets a capture
// take the reading on display.
namespace vx {

struct Trigger {
    bool armed = false;
    // Armed as it was when a trigger-only run armed it; given back at the run's end.
    bool armedBeforeRun = false;
};

}  // namespace vx
