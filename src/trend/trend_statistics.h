#pragma once
// What a stretch of the trend held: the figures under the chart, one row per
// measuring mode, since signed DC values and AC magnitudes do not mix.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "trend/trend_history.h"

namespace vx {

struct ValueFigures {
    size_t count = 0;
    double minimum = 0.0, maximum = 0.0, mean = 0.0;
    // The sample standard deviation (n - 1): the readings are a sample of a
    // field that goes on being there. Needs two values; 0 with fewer.
    double standardDeviation = 0.0;

    void add(double value);

private:
    double squaredDeviations_ = 0.0;  // Welford's: no sum of squares to lose digits in over 24 h
};

struct ModeFigures {
    uint8_t mode = MODE_DC_X1;  // as shown: both AC ranges are one
    ValueFigures values;
};

struct TrendStatistics {
    std::vector<ModeFigures> modes;  // in the order the modes first came; over range and meter errors have no value
    size_t captures = 0, okCaptures = 0, ngCaptures = 0;

    void add(const TrendPoint& point);
    // A value of `mode`; also counted by add().
    void addValue(uint8_t mode, double value);
    void addCapture(Verdict verdict);
};

TrendStatistics trend_statistics(const TrendHistory& history, const TrendSlice& slice);

// Lines for the statistics area, a point as decimal separator, one per mode
// and one for the captures, the values counted as `counted` (a plural), e.g.
// "DC x1: 12 readings  min -1.50  max 3.20  mean 0.842  sample SD 1.931 mT\ncaptures 2: OK 1, NG 1".
std::string statistics_text(const TrendStatistics& statistics, std::string_view counted);

}  // namespace vx
