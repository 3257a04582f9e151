#pragma once
// The trend as a tidy CSV file for other programs: one reading a line, a
// header naming the columns, clock time with its offset so that files from
// different zones or either side of a clock change line up.
#include <string>

#include "trend/local_time_zone.h"
#include "trend/trend_history.h"

namespace vx {

// "time,seconds,value_mT,mode,over_range,capture,verdict" and one line per
// point, e.g. "2026-12-15T09:05:07.123+01:00,1.200,-12.5,DC x1,0,1,OK";
// seconds count from the slice's first point, a gap has an empty value.
std::string trend_csv_text(const TrendHistory& history, const TrendSlice& slice, const LocalTimeZone& zone);

// "trend-YYMMDD-HHMM-SS.csv" for a moment's local time, in the manner of the recordings' names.
std::string trend_file_name(int64_t wallMs, const LocalTimeZone& zone);

}  // namespace vx
