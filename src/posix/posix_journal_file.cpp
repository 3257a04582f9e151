/*
 * Keeps an append-only file locked for as long as its object holds the descriptor.
 * create_posix_journal makes a new file with its header, take_over_posix_journal opens an existing
 * one, and both hand the descriptor to a PosixJournalFile, which closes it. append only writes; a
 * record is sure to be on the disk after a successful sync. After remove the object has no
 * descriptor and can no longer be written or read.
 */
#include "posix/posix_journal_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "posix/posix_file_steps.h"

namespace vx {

PosixJournalFile::~PosixJournalFile() {
    if (fd_ >= 0) ::close(fd_);
}

bool PosixJournalFile::append(std::string_view bytes, std::string& error) {
    if (write_all(fd_, bytes)) {
        // Moves only after a complete write. If size_ is 100 and a 30-byte record stops after 12
        // bytes, the file is cut from 112 back to 100.
        size_ += static_cast<off_t>(bytes.size());
        return true;
    }
    const int reason = errno;
    error = system_reason("Cannot write the journal", reason);
    // A record is in the journal whole or not at all, also on a full disk;
    // a torn one that stays ends the reading at the next start.
    if (::ftruncate(fd_, size_) != 0) error += "; its last record is torn";
    // ftruncate may have changed errno, and create_posix_journal builds its message from it after
    // a failed append.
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
    // Keeps the destructor from closing the number again, which by then may belong to another
    // file.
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
    // From here the object owns fd, so the failure path below closes it through remove.
    auto journal = std::make_unique<PosixJournalFile>(path, fd, 0);
    // The journal and its place in the folder are on the disk before the first sample goes in.
    const char* failedStep = nullptr;
    if (!hold_alone(fd)) failedStep = "Cannot lock the journal";
    else if (!journal->append(header, error)) failedStep = "Cannot write the journal";
    else if (::fdatasync(fd) != 0) failedStep = "Cannot flush the journal to disk";
    else if (!sync_directory(directory_of(path))) failedStep = "Cannot flush the data directory to disk";
    if (failedStep) {
        // Composed before remove, which may change errno; a failure of the clean-up itself goes to
        // ignored, so the first reason stands.
        error = system_reason(failedStep, errno);
        std::string ignored;
        journal->remove(ignored);
        return nullptr;
    }
    result = WriteResult::Written;
    return journal;
}

// Needs a journal that was taken over: create_posix_journal opens for writing only, and pread on
// that descriptor fails.
bool PosixJournalFile::readStart(std::size_t most, std::string& bytes, std::uint64_t& size, std::string& error) {
    struct stat info {};
    if (::fstat(fd_, &info) != 0) {
        error = system_reason("Cannot read the journal", errno);
        return false;
    }
    // size is the whole file's even when bytes is cut: 5000 bytes with most 4096 give 4096 bytes
    // and size 5000.
    size = static_cast<std::uint64_t>(info.st_size);
    bytes.assign(static_cast<std::size_t>(std::min<std::uint64_t>(size, most)), '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::pread(fd_, bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = system_reason("Cannot read the journal", errno);
            return false;
        }
        // The file has become shorter since fstat; the resize below drops the unread zeros.
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return true;
}

bool PosixJournalFile::rename(const std::string& path, std::string& error) {
    if (::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) != 0) {
        // False with error untouched tells the caller that the name is taken.
        if (errno != EEXIST) error = system_reason("Cannot rename the journal", errno);
        return false;
    }
    // A later remove unlinks path_, so it has to follow the file.
    path_ = path;
    sync_directory(directory_of(path));
    return true;
}

std::unique_ptr<JournalFile> take_over_posix_journal(const std::string& path, std::string& error) {
    // Written to only to say which file it became.
    int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // No journal at all is not an error: nullptr, with error untouched.
        if (errno != ENOENT) error = system_reason("Cannot open the journal", errno);
        return nullptr;
    }
    struct stat info {};
    // A journal held elsewhere also gives nullptr without a message.
    if (!hold_alone(fd) || ::fstat(fd, &info) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<PosixJournalFile>(path, fd, info.st_size);
}

}  // namespace vx
