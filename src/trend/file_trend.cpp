/*
 * Turns the samples of a data file into points of a TrendHistory with evenly spaced times counted
 * from zero.
 */
#include "trend/file_trend.h"

#include <algorithm>
#include <cmath>

#include "record/sample.h"

namespace vx {

TrendHistory file_history(const DataFileRead& file, int64_t startWallMs) {
    // TrendHistory throws on a capacity of 0, so a file without samples gets room for one point.
    TrendHistory history(std::max<size_t>(1, file.samples.size()));
    // Rounded to tenths of a second first, so a cycle held as 0.30000001 s still gives 300 ms.
    const int64_t stepMs =
        file.run.triggerOnly ? kCaptureSpacingMs : std::llround(static_cast<double>(file.run.cycleSeconds) * 10) * 100;
    const int countsPerMillitesla = mode_rules(file.mode).countsPerMillitesla;
    int64_t atMs = 0;
    for (const ReadSample& read : file.samples) {
        const Sample sample = decode_sample(read.stored);
        TrendPoint point;
        point.steadyMs = atMs;
        point.wallMs = startWallMs + atMs;
        point.mode = file.mode;
        point.overRange = sample.overRange;
        // An over-range sample gets no value here, but keeps its time, mode and verdict.
        if (!sample.overRange) point.value = static_cast<double>(sample.counts) / countsPerMillitesla;
        point.capture = sample.captured;
        point.verdict = read.verdict;
        history.append(point);
        atMs += stepMs;
    }
    return history;
}

std::optional<std::pair<double, double>> file_limits(const DataFileRead& file) {
    if (!file.judgment.on) return std::nullopt;
    return std::pair<double, double>(file.judgment.minimum, file.judgment.maximum);
}

}  // namespace vx
