#pragma once
// The text of a data file, built in memory so that it can be written in one go.
#include <cstdint>
#include <span>
#include <string>

#include "record/clock.h"
#include "record/file_settings.h"

namespace vx {

// Header and one line per sample, each sample judged once.
std::string data_file_text(const FileSettings& file, const LocalTime& start, std::span<const int32_t> samples);

// Captures in a periodic run's samples: they take no part in its measured time.
int captures_in(std::span<const int32_t> samples);

// The sample of largest magnitude, without its capture mark; over-range
// samples take no part. 0 when there is none.
int32_t largest_sample(std::span<const int32_t> samples);

}  // namespace vx
