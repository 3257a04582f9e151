#pragma once
// Names of the data files: a letter, then the date and time at which the file
// was begun, each field in two digits (R240303-0905-07.csv).
#include <string>

#include "app/context.h"

namespace vx {

inline constexpr char kFirstFileLetter = 'R';
inline constexpr char kChangedFileLetter = 'C';

// Reads the local date and time into the state: the start of the current file.
void read_start_time(Context& ctx);

// Builds file_name from the letter and the start time in the state.
void build_file_name(MonitorState& st, char letter);

// The name with "_n" before its extension: R240303-0905-07_2.csv.
std::string numbered_name(const std::string& name, int number);

}  // namespace vx
