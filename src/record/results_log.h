#pragma once
// Where every capture, every data file begun and written, and the judgment
// of each run and its changes are kept as one line each, for the people who
// trace parts: a capture's run and file number lead to the line of the file
// that holds it, its run's judgment lines to the limits it was judged by.
#include <string>

#include "record/result_record.h"

namespace vx {

class ResultsLog {
public:
    virtual ~ResultsLog() = default;
    // Appends the record's line, on the disk when it returns true; false and the reason otherwise.
    virtual bool append(const ResultRecord& record, std::string& error) = 0;
    // Where the record's line goes, for messages.
    virtual std::string pathFor(const ResultRecord& record) = 0;
};

// A results log's text for a record: the header first when the file is new.
std::string results_log_text(const ResultRecord& record, bool newFile);

}  // namespace vx
