#pragma once
// The data files on a POSIX file system. A file is written to a temporary
// file beside it and renamed into place, so it is either complete or absent.
#include "platform/data_files.h"

namespace vx {

class PosixDataFiles : public DataFiles {
public:
    PosixDataFiles() = default;
    // A data directory elsewhere than the user's home, for tests and tools.
    explicit PosixDataFiles(std::string directory) : directory_(std::move(directory)) {}

    std::string dataDirectory() override;
    std::string join(const std::string& dir, const std::string& name) override;
    bool exists(const std::string& path) override;
    bool makeDirectory(const std::string& dir, std::string& error) override;
    bool writeWhole(const std::string& path, std::string_view bytes, std::string& error) override;

private:
    std::string directory_;
};

}  // namespace vx
