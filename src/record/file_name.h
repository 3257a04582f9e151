#pragma once
// Names of the data files: a letter, then the date and time at which the file
// was begun, each field in two digits (R240303-0905-07.csv).
#include <string>
#include <string_view>

#include "record/clock.h"

namespace vx {

inline constexpr char kFirstFileLetter = 'R';
inline constexpr char kContinuationFileLetter = 'C';

// The name of a file begun at `start`, into a buffer of `size` bytes.
void build_file_name(char* name, std::size_t size, char letter, const LocalTime& start);

// The name with "_n" before its extension: R240303-0905-07_2.csv.
std::string numbered_name(const std::string& name, int number);

// The names of data files as a file dialog's wildcards: R or C, the date and
// time, whatever "_N" follows. Results logs and exports do not match.
inline constexpr const char* kDataFilePattern =
    "R[0-9][0-9][0-9][0-9][0-9][0-9]-[0-9][0-9][0-9][0-9]-[0-9][0-9]*.csv "
    "C[0-9][0-9][0-9][0-9][0-9][0-9]-[0-9][0-9][0-9][0-9]-[0-9][0-9]*.csv";

// A name as a run begins it: R or C, then YYMMDD-HHMM-SS.csv.
bool is_run_file_name(std::string_view name);
// A run's name, or one numbered from it.
bool is_data_file_name(std::string_view name);

}  // namespace vx
