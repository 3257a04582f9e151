#pragma once
// A journal on a POSIX file system: opened for appending and held with an
// advisory lock for as long as it is open, so that a second monitor on the
// same folder leaves it alone.
#include <sys/types.h>

#include <memory>

#include "record/data_files.h"
#include "record/journal_file.h"

namespace vx {

class PosixJournalFile : public JournalFile {
public:
    // Takes the descriptor, already held, of a file of `size` bytes.
    PosixJournalFile(std::string path, int fd, off_t size) : path_(std::move(path)), fd_(fd), size_(size) {}
    ~PosixJournalFile() override;
    PosixJournalFile(const PosixJournalFile&) = delete;
    PosixJournalFile& operator=(const PosixJournalFile&) = delete;

    const std::string& path() const override { return path_; }
    bool append(std::string_view bytes, std::string& error) override;
    bool sync(std::string& error) override;
    bool remove(std::string& error) override;
    bool readStart(std::size_t most, std::string& bytes, std::uint64_t& size, std::string& error) override;
    bool rename(const std::string& path, std::string& error) override;

private:
    std::string path_;
    int fd_;
    off_t size_;  // up to the end of the last whole append
};

std::unique_ptr<JournalFile> create_posix_journal(const std::string& path, std::string_view header,
                                                  WriteResult& result, std::string& error);
std::unique_ptr<JournalFile> take_over_posix_journal(const std::string& path, std::string& error);

}  // namespace vx
