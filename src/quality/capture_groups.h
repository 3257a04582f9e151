#pragma once
// Captures go into one figure only when they were taken in one lot, in one
// measuring mode and judged the same way against the same limits: a figure
// of parts judged against other limits, or of DC and AC values, means nothing.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quality/lot_capture.h"

namespace vx {

struct LimitSet {
    std::string_view mode;  // as the results log names it
    JudgmentKind judgment = JudgmentKind::Off;
    float lower = 0.0f, upper = 0.0f;  // mT on the judged quantity; none with judgment off

    bool operator==(const LimitSet&) const = default;
};

struct CaptureGroup {
    std::string lot;
    int lotNumber = 1;
    LimitSet limits;
    int digits = 1;               // of the mode's readings
    std::vector<size_t> members;  // indexes of the captures, in the order they were taken
};

LimitSet limit_set_of(const ResultRecord& record);

// In the order each group's first capture was taken.
std::vector<CaptureGroup> capture_groups(std::span<const LotCapture> captures);

// "lot A, DCx1, by magnitude 10.0 to 50.0 mT"; "judgment off" without limits.
std::string group_title(const CaptureGroup& group);

}  // namespace vx
