#pragma once
// The one line that tells how a recording goes.
#include <cstdint>
#include <string>
#include <string_view>

#include "session/session.h"

namespace vx {

struct StatusFigures {
    std::string_view reading;  // as the window's reading display shows it
    int64_t samples = 0;       // stored since the recording began, all files together
    double framesPerSecond = 0.0;
};

// "N 123.4 mT | DC x1 | 52 samples | R240303-0905-07.csv | 10.0 frames/s | 0 bad check bytes"
std::string status_line(const Session& session, const StatusFigures& figures);

// Frames a second, over the last second or more.
class FrameRate {
public:
    // `frames` counts from the opening of the link; a new link starts again from 0.
    double update(int64_t nowMs, uint32_t frames);

private:
    int64_t sinceMs_ = -1;
    uint32_t framesSince_ = 0;
    double rate_ = 0.0;
};

}  // namespace vx
