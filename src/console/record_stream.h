#pragma once
// Where the recorder's stream of samples and captures goes, a line at a time.
#include <string>
#include <string_view>

namespace vx {

class RecordStream {
public:
    virtual ~RecordStream() = default;
    // The line reaches its reader or the file at once; false and the reason otherwise.
    virtual bool write(std::string_view line, std::string& error) = 0;
};

}  // namespace vx
