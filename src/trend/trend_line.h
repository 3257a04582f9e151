#pragma once
// The readings reduced to what a chart of a given width can show: the
// smallest and largest value per pixel column, so drawing costs the same
// for a minute as for 24 hours.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "trend/trend_history.h"

namespace vx {

struct LinePoint {
    int64_t steadyMs = 0;
    double value = 0.0;
};

// Pieces of line, broken where readings had no value. A column holding a gap
// stands apart: its values are a piece of their own, so the break shows in
// the column where it happened.
struct TrendLine {
    std::vector<LinePoint> points;  // in time order, at most two per column
    std::vector<size_t> pieceStarts;  // where each piece begins in points

    size_t pieceCount() const { return pieceStarts.size(); }
    std::span<const LinePoint> piece(size_t index) const;
};

// Columns split the slice's time evenly; fewer than one counts as one.
TrendLine trend_line(const TrendHistory& history, const TrendSlice& slice, int columns);

}  // namespace vx
