#pragma once
// The individuals and moving-range (I-MR) chart of a group's captures, with
// the Western Electric rules marked on each point that completes a pattern.
// Sigma is the within estimate: the average moving range / 1.128. A moving
// range needs two successive captures in range: an over-range capture has
// no value and breaks the chain.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "quality/capture_groups.h"

namespace vx {

enum ControlRule : uint8_t {
    kBeyondThreeSigma = 1,         // one point beyond 3 sigma
    kTwoOfThreeBeyondTwoSigma = 2,  // 2 of 3 successive points beyond 2 sigma on one side
    kFourOfFiveBeyondOneSigma = 4,  // 4 of 5 successive points beyond 1 sigma on one side
    kEightOnOneSide = 8,            // 8 successive points on one side of the centre
};

struct ControlPoint {
    size_t capture = 0;  // its index in the captures
    double value = 0.0;  // the judged quantity
    std::optional<double> movingRange;
    uint8_t rulesBroken = 0;  // ControlRule bits; a point counts on a pattern only with the point itself beyond
};

struct IndividualsChart {
    // False until the values have a moving range above 0: no limits, no rules then.
    bool ready = false;
    double centre = 0.0, sigma = 0.0, upper = 0.0, lower = 0.0;
    double movingRangeCentre = 0.0, movingRangeUpper = 0.0;  // its lower limit is 0
    std::vector<ControlPoint> points;  // the captures in range, in order
};

// D4 of a moving range of two.
inline constexpr double kMovingRangeD4 = 3.267;

IndividualsChart individuals_chart(std::span<const LotCapture> captures, const CaptureGroup& group);

// The mean of the group's moving ranges; none without two successive values.
std::optional<double> average_moving_range(std::span<const LotCapture> captures, const CaptureGroup& group);

// "1 beyond 3σ; 8 in a row on one side"; empty for none.
std::string rules_text(uint8_t rules);

}  // namespace vx
