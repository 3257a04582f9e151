/*
 * Checks how a slice of history is reduced to a line for a given number of columns. Where a column
 * holds several readings, the line keeps the lowest and highest in time order, and a reading
 * without a value breaks the line into pieces. The small cases compare whole lines as text through
 * pieces_of(), while the last test puts a full day of noisy data through several widths and checks
 * size limits, order and extremes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "tests/support/trend_points.h"
#include "trend/trend_line.h"

namespace vx {
namespace {

using test::meter_error;
using test::over_range;
using test::reading;

// Each piece as "time:value time:value", to compare whole lines at a glance.
std::vector<std::string> pieces_of(const TrendLine& line) {
    // Values are cut to whole numbers, which loses nothing for points from readings(), as their
    // values are indices.
    std::vector<std::string> pieces;
    for (size_t i = 0; i < line.pieceCount(); ++i) {
        std::string text;
        for (const LinePoint& point : line.piece(i)) {
            if (!text.empty()) text += ' ';
            text += std::to_string(point.steadyMs) + ":" + std::to_string(static_cast<int>(point.value));
        }
        pieces.push_back(text);
    }
    return pieces;
}

// Readings every `stepMs`, the value being the index; `gaps` holds the
// indices that are over range.
TrendHistory readings(int count, int64_t stepMs, const std::vector<int>& gaps = {}) {
    TrendHistory history(1000);
    for (int i = 0; i < count; ++i) {
        const bool gap = std::find(gaps.begin(), gaps.end(), i) != gaps.end();
        history.append(gap ? over_range(i * stepMs) : reading(i * stepMs, i));
    }
    return history;
}

TEST(TrendLine, GapsBreakTheLineWhereverTheyFall) {
    // With 6 readings on 10 columns some columns stay empty, and the line still runs across them;
    // what breaks it is a reading that is there but has no value. In the dense cases a column
    // covers about 1900 / 4 = 475 ms, so indices 0 to 4 fall in the first and 5 to 9 in the
    // second.
    struct Case {
        const char* name;
        TrendHistory history;
        int columns;
        // A gap at index 7 does not split its column: 5 and 9 are still its extremes and stay
        // joined, but the column is cut off from both neighbours. That keeps a column to two
        // points and one piece.
        std::vector<std::string> pieces;
    };
    // Sparse: 6 readings 1 s apart on 10 columns, one column each.
    // Dense: 20 readings 100 ms apart on 4 columns, 5 readings a column.
    const Case cases[] = {
        {"sparse, no gap", readings(6, 1000), 10, {"0:0 1000:1 2000:2 3000:3 4000:4 5000:5"}},
        {"sparse, a gap between values", readings(6, 1000, {2}), 10, {"0:0 1000:1", "3000:3 4000:4 5000:5"}},
        {"sparse, gaps at both ends", readings(6, 1000, {0, 5}), 10, {"1000:1 2000:2 3000:3 4000:4"}},
        {"sparse, a value between gaps", readings(6, 1000, {1, 3}), 10, {"0:0", "2000:2", "4000:4 5000:5"}},
        {"dense, min and max per column in time order", readings(20, 100), 4,
         {"0:0 400:4 500:5 900:9 1000:10 1400:14 1500:15 1900:19"}},
        {"dense, a column of gaps only", readings(20, 100, {5, 6, 7, 8, 9}), 4,
         {"0:0 400:4", "1000:10 1400:14 1500:15 1900:19"}},
        {"dense, a gap inside a column sets it apart", readings(20, 100, {7}), 4,
         {"0:0 400:4", "500:5 900:9", "1000:10 1400:14 1500:15 1900:19"}},
        {"gaps only", readings(3, 1000, {0, 1, 2}), 10, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pieces_of(trend_line(c.history, c.history.within(TrendSpan::All), c.columns)), c.pieces);
    }
}

TEST(TrendLine, ColumnWithOneExtremeGivesOnePoint) {
    TrendHistory history(8);
    // Four equal values make the lowest and the highest the same reading, so the column gives the
    // first of them once, not a doubled point.
    for (int i = 0; i < 4; ++i) history.append(reading(i * 100, 7.0));
    const TrendLine line = trend_line(history, history.within(TrendSpan::All), 1);
    ASSERT_EQ(line.points.size(), 1u);
    EXPECT_EQ(line.points[0].steadyMs, 0);
}

TEST(TrendLine, TwentyFourHoursFitTwoPointsAColumnAndKeepTheExtremes) {
    TrendHistory history;
    // The fixed seed repeats the same sequence, so a failure can be reproduced.
    std::mt19937 random(350);
    std::normal_distribution<double> noise(0.0, 2.0);
    std::bernoulli_distribution gap(0.001);
    double lowest = 1e9, highest = -1e9;
    for (size_t i = 0; i < kTrendCapacity; ++i) {
        const int64_t ms = static_cast<int64_t>(i) * 200;
        // Gaps take no part in lowest and highest, as they have no value for the line to show.
        if (gap(random)) {
            history.append(meter_error(ms));
            continue;
        }
        const double value = 100.0 * std::sin(double(i) / 20'000.0) + noise(random);
        lowest = std::min(lowest, value), highest = std::max(highest, value);
        history.append(reading(ms, value));
    }
    for (const int columns : {1, 320, 1920}) {
        SCOPED_TRACE(::testing::Message() << columns << " columns");
        const TrendLine line = trend_line(history, history.within(TrendSpan::All), columns);
        // At one column, hundreds of gaps fall inside it and there may still be no more than two
        // points and one piece. At 1920 columns each covers 432,000 / 1920 = 225 readings.
        EXPECT_LE(line.points.size(), 2u * columns);
        EXPECT_LE(line.pieceCount(), size_t(columns));
        for (size_t i = 0; i < line.pieceCount(); ++i) EXPECT_FALSE(line.piece(i).empty());
        EXPECT_TRUE(std::is_sorted(line.points.begin(), line.points.end(),
                                   [](const LinePoint& a, const LinePoint& b) { return a.steadyMs < b.steadyMs; }));
        const auto byValue = [](const LinePoint& a, const LinePoint& b) { return a.value < b.value; };
        const auto [low, high] = std::minmax_element(line.points.begin(), line.points.end(), byValue);
        // Compared exactly, because the line has to carry readings as they came, not averages.
        EXPECT_EQ(low->value, lowest);
        EXPECT_EQ(high->value, highest);
    }
    // About 430 meter errors spread over 24 h break a 1920-column line many times.
    EXPECT_GT(trend_line(history, history.within(TrendSpan::All), 1920).pieceCount(), 100u);
}

}  // namespace
}  // namespace vx
