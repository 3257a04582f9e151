#pragma once
// A data file read back: its header and its samples as the program wrote them.
// Reading stops at the first line that is not as written, and keeps what came
// before it, so a damaged file still shows what is whole.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "judge/judgment.h"
#include "record/clock.h"
#include "record/run_settings.h"

namespace vx {

// The header's lines before the first sample line.
inline constexpr int kDataFileHeaderLines = 14;

struct ReadSample {
    int32_t stored = 0;  // as a run keeps it: counts with the over-range and capture marks
    Verdict verdict = Verdict::None;  // as the line says
};

struct DataFileRead {
    LocalTime start;
    uint8_t mode = 0;  // DC x1, DC x10 or AC (read as AC x1)
    RunSettings run;
    int declaredCount = 0;  // "Data Counts:"
    Judgment judgment;  // on, byPolarity and the limits
    std::vector<ReadSample> samples;
    // Empty when the file is whole; else one line naming the line at fault,
    // e.g. "line 17: the value "1x.5" is not a number with 1 decimal".
    std::string problem;
    bool headerWhole = false;  // the 14 header lines were read
};

DataFileRead read_data_file(std::string_view text);

}  // namespace vx
