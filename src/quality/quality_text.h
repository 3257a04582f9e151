#pragma once
// The figures as people read them: the same text in the window, the
// recorder's summary and whatever else shows them.
#include <optional>
#include <span>
#include <string>

#include "quality/capability.h"

namespace vx {

// OK of OK and NG in per cent; none when nothing was judged.
std::optional<double> yield_percent(int ok, int ng);

// A figure with its digits, a point as separator, "—" for none.
std::string figure_text(const std::optional<double>& figure, int digits);

// "3 captures, OK 2, NG 1, yield 66.7 %"; "yield —" when none was judged.
std::string captures_summary(int count, int ok, int ng);

// One line per group: its title, counts and figures, over range named:
// "lot 1, DCx1, by magnitude 10.0 to 50.0 mT: 13 captures, OK 12, NG 1 (1 over range), yield 92.3 %,
//  mean 23.41, overall SD 1.234, Pp 1.23, Ppk 0.98, within SD 1.100, Cp 1.38, Cpk 1.10 mT"
std::string group_summary(const CaptureGroup& group, const GroupFigures& figures);
std::string groups_summary(std::span<const LotCapture> captures);

}  // namespace vx
