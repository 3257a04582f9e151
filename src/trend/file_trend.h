#pragma once
// A data file read back as a trend: its samples at their times, captures
// marked with their verdicts, and its judgment's limits.
#include <cstdint>
#include <optional>
#include <utility>

#include "record/data_file_reader.h"
#include "trend/trend_history.h"

namespace vx {

// A file of captures only has no cycle: its samples are shown this far apart, in their order.
inline constexpr int64_t kCaptureSpacingMs = 1000;

// Sample i at the start time plus i times the record cycle; `startWallMs` is
// the file's start time in ms since the Unix epoch.
TrendHistory file_history(const DataFileRead& file, int64_t startWallMs);

// The judgment's limits in mT while the file's judgment was on.
std::optional<std::pair<double, double>> file_limits(const DataFileRead& file);

}  // namespace vx
