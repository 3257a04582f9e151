#pragma once
// What a run takes from its front end: the window's fields or the recorder's options.

namespace vx {

struct RunSettings {
    float cycleSeconds = 1.0f;
    bool judge = false;
    float minimum = 0.0f, maximum = 0.0f;  // mT, both inclusive
};

class RunSettingsSource {
public:
    virtual ~RunSettingsSource() = default;
    // The settings as they stand now: at the start of a run, at a capture and
    // when a file is written.
    virtual RunSettings current() = 0;
};

}  // namespace vx
