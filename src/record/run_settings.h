#pragma once
// What a run is asked for: its kind and its record cycle.

namespace vx {

struct RunSettings {
    float cycleSeconds = 1.0f;  // a whole number of tenths, 0.1 to 60
    bool triggerOnly = false;   // captures only, no periodic samples

    bool operator==(const RunSettings&) const = default;
};

}  // namespace vx
