#pragma once
#include <string>

#include "record/results_log.h"

namespace vx {

// The results log in a folder: one file a local day, appended to by every
// program that captures, each line on the disk before append returns.
class PosixResultsLog : public ResultsLog {
public:
    explicit PosixResultsLog(std::string directory);
    bool append(const CaptureRecord& record, std::string& error) override;
    std::string pathFor(const CaptureRecord& record) override;

private:
    std::string directory_;
};

// The computer's time of day to the millisecond, in its time zone.
class SystemCaptureClock : public CaptureClock {
public:
    CaptureTime now() override;
};

}  // namespace vx
