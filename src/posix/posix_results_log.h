#pragma once
#include <string>

#include "record/results_log.h"

namespace vx {

// The results log in a folder: one file a local day, appended to by every
// program that captures, each line on the disk before append returns.
class PosixResultsLog : public ResultsLog {
public:
    explicit PosixResultsLog(std::string directory);
    bool append(const ResultRecord& record, std::string& error) override;
    std::string pathFor(const ResultRecord& record) override;

private:
    std::string directory_;
};

}  // namespace vx
