#pragma once
// The one line that tells how a recording goes.
#include <cstdint>
#include <string>
#include <string_view>

#include "meter/shown_reading.h"
#include "record/result_record.h"

namespace vx {

struct StatusFigures {
    std::string_view reading;  // as the reading display shows it: "123.4", "-----", "Err3", or blank
    Pole pole = Pole::None;
    uint8_t mode = MODE_DC_X1;
    bool hold = false;
    int64_t samples = 0;  // stored since the recording began, all files together
    std::string_view fileName;
    double framesPerSecond = 0.0;
    uint32_t badCheckFrames = 0;
};

// "N 123.4 mT | DC x1 | 52 samples | R240303-0905-07.csv | 10.0 frames/s | 0 bad check bytes"
std::string status_line(const StatusFigures& figures);

// "capture A-0100: N 123.4 mT OK"; "capture: over range NG".
std::string capture_line(const ResultRecord& record);

// A notice as one line: "TITLE: TEXT", the text's line breaks as spaces.
std::string notice_line(std::string_view title, std::string_view text);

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
