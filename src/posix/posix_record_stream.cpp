/*
 * Writes text to standard output or to a file that is emptied on opening. open must succeed before
 * write; owned_ limits the destructor's close to a file opened here.
 */
#include "posix/posix_record_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "posix/posix_file_steps.h"

namespace vx {

PosixRecordStream::~PosixRecordStream() {
    if (owned_) ::close(fd_);
}

bool PosixRecordStream::open(const std::string& target, std::string& error) {
    if (target == "-") {
        fd_ = STDOUT_FILENO;
        return true;
    }
    fd_ = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) return error = system_reason(("cannot write " + target).c_str(), errno), false;
    owned_ = true;
    return true;
}

// Unbuffered: a line is the reader's as soon as it is stored.
bool PosixRecordStream::write(std::string_view line, std::string& error) {
    // On failure, part of the line may already be out; it is not taken back.
    if (write_all(fd_, line)) return true;
    error = system_reason("cannot write the stream", errno);
    return false;
}

}  // namespace vx
