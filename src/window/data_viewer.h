#pragma once
#include <string>

namespace vx {

// Shows a recorded data file in the program's own viewer.
class DataViewer {
public:
    virtual ~DataViewer() = default;
    virtual void viewDataFile(const std::string& path) = 0;
};

}  // namespace vx
