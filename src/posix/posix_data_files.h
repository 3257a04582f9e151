#pragma once
// The data files on a POSIX file system. A file is written to a temporary
// file beside it and renamed into place, so it is either complete or absent.
#include "record/data_files.h"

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
    bool prepareDataDirectory(std::string& error) override;
    WriteResult writeWhole(const std::string& path, std::string_view bytes, std::string& error) override;
    bool replaceWhole(const std::string& path, std::string_view bytes, std::string& error) override;
    bool readWhole(const std::string& path, std::string& bytes, std::string& error) override;
    std::vector<std::string> namesEndingIn(const std::string& dir, std::string_view suffix) override;
    std::unique_ptr<JournalFile> createJournal(const std::string& path, std::string_view header, WriteResult& result,
                                               std::string& error) override;
    std::unique_ptr<JournalFile> takeOverJournal(const std::string& path, std::string& error) override;
    void removeLeftoverTemporaries(const std::string& dir) override;
    std::vector<std::string> fallbackDirectories() override;

private:
    std::string directory_;
};

}  // namespace vx
