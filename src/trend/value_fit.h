#pragma once
// The values a chart needs to show when the user asks for the bulk of them:
// over range has no value, and a few isolated spikes do not flatten the rest.
#include <optional>
#include <utility>

#include "trend/trend_history.h"

namespace vx {

// The lower and upper quantile the fit keeps between.
inline constexpr double kFitLowQuantile = 0.005;
inline constexpr double kFitHighQuantile = 0.995;

// The 0.5 % and 99.5 % quantiles of the slice's values; none without values.
// Long slices are thinned evenly to at most 100,000 values first.
std::optional<std::pair<double, double>> fitted_values(const TrendHistory& history, const TrendSlice& slice);

}  // namespace vx
