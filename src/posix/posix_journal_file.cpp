#include "posix/posix_journal_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "posix/posix_file_steps.h"

namespace vx {

PosixJournalFile::~PosixJournalFile() {
    if (fd_ >= 0) ::close(fd_);
}

bool PosixJournalFile::append(std::string_view bytes, std::string& error) {
    if (write_all(fd_, bytes)) {
        size_ += static_cast<off_t>(bytes.size());
        return true;
    }
    const int reason = errno;
    error = system_reason("Cannot write the journal", reason);
    // A record is in the journal whole or not at all, also on a full disk;
    // a torn one that stays ends the reading at the next start.
    if (::ftruncate(fd_, size_) != 0) error += "; its last record is torn";
    errno = reason;
    return false;
}

bool PosixJournalFile::sync(std::string& error) {
    if (::fdatasync(fd_) == 0) return true;
    error = system_reason("Cannot flush the journal to disk", errno);
    return false;
}

bool PosixJournalFile::remove(std::string& error) {
    // Unlinked while still held, so that no other monitor takes it over between.
    const bool removed = ::unlink(path_.c_str()) == 0 || errno == ENOENT;
    if (!removed) error = system_reason("Cannot remove the journal", errno);
    ::close(fd_);
    fd_ = -1;
    return removed;
}

std::unique_ptr<JournalFile> create_posix_journal(const std::string& path, std::string_view header,
                                                  WriteResult& result, std::string& error) {
    result = WriteResult::Failed;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) {
        result = WriteResult::NameTaken;
        return nullptr;
    }
    if (fd < 0) {
        error = system_reason("Cannot create the journal", errno);
        return nullptr;
    }
    auto journal = std::make_unique<PosixJournalFile>(path, fd, 0);
    // The journal and its place in the folder are on the disk before the first sample goes in.
    const char* failedStep = nullptr;
    if (!hold_alone(fd)) failedStep = "Cannot lock the journal";
    else if (!journal->append(header, error)) failedStep = "Cannot write the journal";
    else if (::fdatasync(fd) != 0) failedStep = "Cannot flush the journal to disk";
    else if (!sync_directory(directory_of(path))) failedStep = "Cannot flush the data directory to disk";
    if (failedStep) {
        error = system_reason(failedStep, errno);
        std::string ignored;
        journal->remove(ignored);
        return nullptr;
    }
    result = WriteResult::Written;
    return journal;
}

std::unique_ptr<JournalFile> take_over_posix_journal(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info {};
    if (!hold_alone(fd) || ::fstat(fd, &info) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<PosixJournalFile>(path, fd, info.st_size);
}

}  // namespace vx
