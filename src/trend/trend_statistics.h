#pragma once
// What a stretch of the trend held: the figures under the chart.
#include <cstddef>
#include <string>

#include "trend/trend_history.h"

namespace vx {

struct TrendStatistics {
    size_t count = 0;  // values; over range and meter errors have none
    double minimum = 0.0, maximum = 0.0, mean = 0.0;
    // The sample standard deviation (n - 1): the readings are a sample of a
    // field that goes on being there. Needs two values; 0 with fewer.
    double standardDeviation = 0.0;
    size_t captures = 0, okCaptures = 0, ngCaptures = 0;
};

TrendStatistics trend_statistics(const TrendHistory& history, const TrendSlice& slice);

// One line for the statistics area, a point as decimal separator, e.g.
// "12 values  min -1.50  max 3.20  mean 0.842  sample SD 1.931 mT  captures 2: OK 1, NG 1".
std::string statistics_text(const TrendStatistics& statistics);

}  // namespace vx
