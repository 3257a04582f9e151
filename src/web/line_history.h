#pragma once
// The line's state brought back from the database when the collector starts,
// so that a page after a restart shows what it showed before: every
// station's status, today's captures and the latest run's, the newest files,
// the readings of the last minutes and the alarms as they were left.
#include <string>

#include "line/line_state.h"
#include "store/results_store.h"

namespace vx {

// Empty when loaded, else why not. `now` gives the day; readings from `readingsSince` (ISO time) on.
std::string load_line_history(ResultsStore& store, LineState& state, const Moment& now,
                              const std::string& readingsSince);

// The columns of a kind, in the order of its fields, for a SELECT.
std::string column_list(const MessageKind& kind);
// A row of those columns as the message it was stored from.
StationMessage message_of_row(const MessageKind& kind, const ResultsStore::Row& row);

}  // namespace vx
