#pragma once
// Where every capture is kept as one line, for the people who trace parts.
#include <string>

#include "record/capture_record.h"

namespace vx {

class ResultsLog {
public:
    virtual ~ResultsLog() = default;
    // Appends the record's line, on the disk when it returns true; false and the reason otherwise.
    virtual bool append(const CaptureRecord& record, std::string& error) = 0;
    // Where the record's line goes, for messages.
    virtual std::string pathFor(const CaptureRecord& record) = 0;
};

// A results log's text for a record: the header first when the file is new.
std::string results_log_text(const CaptureRecord& record, bool newFile);

}  // namespace vx
