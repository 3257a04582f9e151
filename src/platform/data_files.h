#pragma once
// The file system as the data files need it.
#include <string>
#include <string_view>

namespace vx {

class DataFiles {
public:
    virtual ~DataFiles() = default;
    virtual std::string dataDirectory() = 0;
    virtual std::string join(const std::string& dir, const std::string& name) = 0;
    virtual bool exists(const std::string& path) = 0;
    // Creates the directory when missing; false and the system's reason otherwise.
    virtual bool makeDirectory(const std::string& dir, std::string& error) = 0;
    // Writes the whole file or nothing: never leaves a partial file behind.
    virtual bool writeWhole(const std::string& path, std::string_view bytes, std::string& error) = 0;
};

}  // namespace vx
