/*
 * Thins a slice of readings to at most two points per pixel column and breaks the line where
 * readings have no value. trend_line walks the slice once, maps each reading's time to a column
 * and feeds a LineBuilder, which keeps the lowest and highest index of the open column. Closing a
 * column writes those points and decides whether they extend the current piece. The walk relies on
 * times that never go back, since a closed column is not reopened.
 */
#include "trend/trend_line.h"

#include <algorithm>

namespace vx {
namespace {

// The points of one column so far.
struct Column {
    bool hasGap = false;
    size_t lowest = 0, highest = 0;  // history indices; meaningful once hasValue
    bool hasValue = false;
};

class LineBuilder {
public:
    explicit LineBuilder(const TrendHistory& history) : history_(history) {}

    void add(size_t index) {
        const TrendPoint& point = history_[index];
        if (point.isGap()) {
            column_.hasGap = true;
            return;
        }
        if (!column_.hasValue || point.value < history_[column_.lowest].value) column_.lowest = index;
        if (!column_.hasValue || point.value > history_[column_.highest].value) column_.highest = index;
        column_.hasValue = true;
    }

    void startColumn() {
        finishColumn();
        column_ = Column{};
    }

    TrendLine finish() {
        finishColumn();
        return std::move(line_);
    }

private:
    void finishColumn() {
        if (column_.hasValue) {
            // A piece opens when this column holds a gap or an earlier gap left joinable_ false;
            // joinable_ also starts false, so the first values open piece 0.
            if (column_.hasGap || !joinable_) line_.pieceStarts.push_back(line_.points.size());
            // Index order is time order: with the lowest at 7 and the highest at 5, point 5 goes
            // first. A lone or constant value gives equal indices and one point.
            const auto [first, second] = std::minmax(column_.lowest, column_.highest);
            put(first);
            if (second != first) put(second);
        }
        // Columns without points leave the line as it was: readings are
        // farther apart than columns when the span is short.
        if (column_.hasGap) joinable_ = false;
        else if (column_.hasValue) joinable_ = true;
    }

    void put(size_t index) { line_.points.push_back({history_[index].steadyMs, history_[index].value}); }

    const TrendHistory& history_;
    TrendLine line_;
    Column column_;
    bool joinable_ = false;
};

}  // namespace

std::span<const LinePoint> TrendLine::piece(size_t index) const {
    // The last piece runs to the end of points. With starts 0 and 5 and 9 points, piece 1 is
    // points 5 to 8; index must be below pieceCount().
    const size_t end = index + 1 < pieceStarts.size() ? pieceStarts[index + 1] : points.size();
    return std::span<const LinePoint>(points).subspan(pieceStarts[index], end - pieceStarts[index]);
}

TrendLine trend_line(const TrendHistory& history, const TrendSlice& slice, int columns) {
    const long lastColumn = std::max(columns, 1) - 1;
    const double width = static_cast<double>(slice.toMs - slice.fromMs);
    const double columnsPerMs = width > 0 ? (lastColumn + 1) / width : 0.0;
    LineBuilder builder(history);
    long column = -1;
    for (size_t i = slice.first; i < slice.end; ++i) {
        const double offset = static_cast<double>(history[i].steadyMs - slice.fromMs);
        // With 4 columns over 1000 ms, a reading at 300 ms falls in column 1; one at 1000 ms
        // computes 4 and is clamped to 3.
        const long at = std::clamp(static_cast<long>(offset * columnsPerMs), 0L, lastColumn);
        if (at != column) {
            builder.startColumn();
            column = at;
        }
        builder.add(i);
    }
    return builder.finish();
}

}  // namespace vx
