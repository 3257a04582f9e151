/*
 * Finds the range that holds the bulk of a slice's values: it takes readings at an even step,
 * drops the gaps and picks two ranks from what is left.
 */
#include "trend/value_fit.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vx {
namespace {

constexpr size_t kMostValues = 100'000;

// The value at quantile q by the nearest rank, found without sorting them all.
double quantile(std::vector<double>& values, double q) {
    // values must not be empty, as size() - 1 would wrap. With 201 values, 0.005 gives rank 1 and
    // 0.995 gives rank 199.
    const auto rank = static_cast<size_t>(std::floor(q * static_cast<double>(values.size() - 1) + 0.5));
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(rank), values.end());
    return values[rank];
}

}  // namespace

std::optional<std::pair<double, double>> fitted_values(const TrendHistory& history, const TrendSlice& slice) {
    // 250,000 readings give a step of 3 and so at most 83,334 values.
    const size_t step = slice.size() / kMostValues + 1;
    std::vector<double> values;
    values.reserve(slice.size() / step + 1);
    for (size_t i = slice.first; i < slice.end; i += step)
        if (!history[i].isGap()) values.push_back(history[i].value);
    if (values.empty()) return std::nullopt;
    const double low = quantile(values, kFitLowQuantile);
    const double high = quantile(values, kFitHighQuantile);
    return std::pair(low, high);
}

}  // namespace vx
