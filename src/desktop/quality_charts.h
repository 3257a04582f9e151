#pragma once
// The charts of one group of captures, on the judged quantity: the
// histogram with the limit lines, and the I-MR chart with its centre lines,
// control limits, the limits of the judgment and the points that break a rule.
#include "quality/control_chart.h"
#include "quality/value_histogram.h"

class QChart;

namespace vx {

// Names of the series, for whoever looks for them.
inline constexpr const char* kRuleBrokenSeries = "rule broken";

QChart* histogram_chart(const ValueHistogram& histogram, const CaptureGroup& group);
QChart* individuals_chart_of(const IndividualsChart& chart, const CaptureGroup& group);
QChart* moving_range_chart_of(const IndividualsChart& chart);

}  // namespace vx
