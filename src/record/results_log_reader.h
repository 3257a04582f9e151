#pragma once
// The lines of a results log read back, for a viewer of a data file: the
// exact time and part ID of each capture the file keeps, which the file
// itself does not hold. Columns are found by their names in the header.
#include <string>
#include <string_view>
#include <vector>

namespace vx {

struct LoggedCapture {
    int index = 0;  // in the data file, 1 for its first sample; 0 while not known
    std::string time, part, value, verdict;
};

// The captures the log gives for the data file `fileName`, in the log's
// order. Lines of other files, and lines that cannot be read, are passed over.
std::vector<LoggedCapture> logged_captures_of(std::string_view logText, std::string_view fileName);

// A log without an index column: its lines for a file are that file's
// captures in order, when there are as many of them as the file has
// captures (`captureIndexes`, in order); otherwise which is which stays unknown.
void number_in_order(std::vector<LoggedCapture>& logged, const std::vector<int>& captureIndexes);

// The fields of one CSV line, quotes undone.
std::vector<std::string> csv_fields(std::string_view line);

}  // namespace vx
