#pragma once
// The captures of a period and a station, or of a part ID on every station,
// read from the database, and their export as CSV or as an XLSX workbook.
#include <string>
#include <vector>

#include "store/results_store.h"

namespace vx {

struct CaptureFilter {
    std::string station;   // empty: every station
    std::string from, to;  // dates YYYY-MM-DD, both included; empty: no bound
    std::string part;      // empty: every part
};

// Empty when the filter can be used, else why not (a wrong station name or date).
std::string capture_filter_problem(const CaptureFilter& filter);

// The most captures one request reads; a larger period is to be asked in parts.
inline constexpr std::size_t kMostExported = 500000;

// In the order taken; false with the reason when the database failed or the period holds too many.
bool read_captures(ResultsStore& store, const CaptureFilter& filter, std::vector<StationMessage>& captures,
                   std::string& error);

// A header of the columns' names, then one line a capture.
std::string captures_csv(const std::vector<StationMessage>& captures);
// The workbook's bytes; empty with the reason in `error` when it could not be made.
std::string captures_xlsx(const std::vector<StationMessage>& captures, std::string& error);

}  // namespace vx
