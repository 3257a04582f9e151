/*
 * Builds trend points for tests from a steady time and a value; the over-range, error and capture
 * variants start from a finished point and only set further fields, so captured() can wrap the
 * result of the others.
 */
#pragma once
// Trend points in one line each, on a clock that starts at 2026-12-15T08:05:07.123Z.
#include "trend/trend_point.h"

namespace vx::test {

inline constexpr int64_t kTrendWallStartMs = 1'797'321'907'123;

inline TrendPoint reading(int64_t steadyMs, double value, uint8_t mode = MODE_DC_X1) {
    TrendPoint point;
    point.steadyMs = steadyMs;
    // A steady time of 1500 ms gives the wall time 08:05:08.623Z.
    point.wallMs = kTrendWallStartMs + steadyMs;
    point.value = value;
    point.mode = mode;
    return point;
}

inline TrendPoint over_range(int64_t steadyMs, uint8_t mode = MODE_DC_X1) {
    TrendPoint point = reading(steadyMs, 0.0, mode);
    point.overRange = true;
    return point;
}

inline TrendPoint meter_error(int64_t steadyMs) {
    TrendPoint point = reading(steadyMs, 0.0);
    point.meterError = true;
    return point;
}

inline TrendPoint captured(TrendPoint point, Verdict verdict) {
    point.capture = true;
    point.verdict = verdict;
    return point;
}

}  // namespace vx::test
