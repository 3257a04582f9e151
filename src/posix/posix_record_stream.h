#pragma once
#include <string>

#include "console/record_stream.h"

namespace vx {

// The stream on standard output ("-") or in a file made new for it.
class PosixRecordStream : public RecordStream {
public:
    PosixRecordStream() = default;
    PosixRecordStream(const PosixRecordStream&) = delete;
    PosixRecordStream& operator=(const PosixRecordStream&) = delete;
    ~PosixRecordStream() override;

    // False with the system's reason.
    bool open(const std::string& target, std::string& error);
    bool write(std::string_view line, std::string& error) override;

private:
    int fd_ = -1;
    bool owned_ = false;
};

}  // namespace vx
