#pragma once
// What a person must hear of a capture as it is taken: a part ID the lot
// has seen before, a control-chart rule its value breaks.
#include <span>
#include <string>

#include "quality/lot_capture.h"

namespace vx {

// Whether an earlier capture of the same lot had the same part ID; an empty ID never repeats.
bool part_seen_before(std::span<const LotCapture> captures, size_t index);

// Of the newest capture: empty when there is nothing to tell, else one line a finding.
std::string newest_capture_notice(std::span<const LotCapture> captures);

}  // namespace vx
