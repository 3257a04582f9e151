#include "posix/posix_results_log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "posix/posix_file_steps.h"

namespace vx {

PosixResultsLog::PosixResultsLog(std::string directory) : directory_(std::move(directory)) {}

std::string PosixResultsLog::pathFor(const ResultRecord& record) {
    return directory_ + "/" + results_log_name(record.time);
}

bool PosixResultsLog::append(const ResultRecord& record, std::string& error) {
    const std::string path = pathFor(record);
    // A capture may come before any run has made the data folder.
    if (std::string reason; !make_directory(directory_, reason)) return error = "cannot make its folder: " + reason, false;
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return error = system_reason("cannot open it", errno), false;
    // Another program appending at the same moment waits: the header is written once and no line is cut.
    struct stat info{};
    const bool locked = flock(fd, LOCK_EX) == 0 && fstat(fd, &info) == 0;
    const bool newFile = locked && info.st_size == 0;
    bool done = locked;
    done = done && write_all(fd, results_log_text(record, newFile)) && fdatasync(fd) == 0;
    if (!done) {
        error = system_reason("cannot write it", errno);
        // A line cut short by a full disk would run into the next one: it goes whole or not at all.
        if (locked && ftruncate(fd, info.st_size) == 0) fdatasync(fd);
    }
    ::close(fd);
    if (done && newFile && !sync_directory(directory_of(path))) {
        error = system_reason("cannot keep it in its folder", errno);
        done = false;
    }
    return done;
}

}  // namespace vx
