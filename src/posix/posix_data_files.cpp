/*
 * Reads, lists and writes whole files, and passes journals and directory creation on to helpers.
 * Both kinds of whole-file write run through write_through_temporary, which locks, fills, fsyncs
 * and closes a temporary file, puts it under its final name and then syncs the directory. The name
 * pattern made by open_temporary and recognised by is_own_temporary, together with the lock, is
 * how removeLeftoverTemporaries picks the files it may delete. A change to the pattern has to be
 * made in both functions.
 */
#include "posix/posix_data_files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "posix/data_directory.h"
#include "posix/posix_file_steps.h"
#include "posix/posix_journal_file.h"
#include "record/file_name.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDirectoryName = "VX-350lab";
constexpr char kSeparator = '/';
constexpr int kTempAttempts = 100;
constexpr const char* kTempSuffix = ".tmp";

// A HOME that is set and not empty wins; next comes the user's passwd entry, and without one the
// current directory.
std::string home_directory() {
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    const passwd* user = getpwuid(getuid());
    return user ? user->pw_dir : ".";
}

// Hidden, and not a .csv, so the open dialog never offers it.
int open_temporary(const std::string& dir, const std::string& name, std::string& tempPath) {
    for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
        // For NAME "a.csv" in process 4242 the first attempt is ".a.csv.4242-0.tmp", the next
        // ".a.csv.4242-1.tmp".
        tempPath = dir + kSeparator + "." + name + "." + std::to_string(getpid()) + "-" + std::to_string(attempt) +
                   kTempSuffix;
        // O_EXCL makes the open fail on an existing name, so a file left by an earlier process
        // with the same number is never written into.
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Only a taken name is worth another attempt; any other error goes back at once with errno
        // for the caller's message.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// ".NAME.PID-N.tmp", NAME a data file's: what open_temporary makes.
bool is_own_temporary(std::string_view name) {
    if (name.size() < 2 || name.front() != '.' || !name.ends_with(kTempSuffix)) return false;
    // For the bare name ".tmp" the length wraps round to npos, which leaves "tmp"; that has no dot
    // and is refused below.
    name = name.substr(1, name.size() - 1 - std::string_view(kTempSuffix).size());
    // NAME may hold dots itself, so the last one splits: "a.csv.4242-0" gives "a.csv" and
    // "4242-0".
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || !is_data_file_name(name.substr(0, dot))) return false;
    const std::string_view number = name.substr(dot + 1);
    const auto dash = number.find('-');
    if (dash == std::string_view::npos || dash == 0 || dash + 1 == number.size()) return false;
    // Digits around exactly one dash: "4242-0" passes, "4242-0-1" does not.
    return number.find_first_not_of("0123456789-") == std::string_view::npos &&
           number.find('-', dash + 1) == std::string_view::npos;
}

enum class Placing { Replacing, WithoutReplacing };

// Into place; without replacing, a name taken since it was checked keeps its file.
int place(const std::string& from, const std::string& to, Placing placing) {
    if (placing == Placing::Replacing) return ::rename(from.c_str(), to.c_str());
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // Other errors, EEXIST for a taken name among them, are final and reach the caller through
    // errno.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return -1;
    // A file system without that rename: a hard link refuses a taken name too.
    if (::link(from.c_str(), to.c_str()) != 0) return -1;
    ::unlink(from.c_str());
    return 0;
}

// Written to a temporary file beside it and renamed into place, so that it
// is either complete or absent.
WriteResult write_through_temporary(const std::string& path, std::string_view bytes, Placing placing,
                                    std::string& error) {
    // The temporary file shares the target's directory because neither rename nor link works
    // across file systems.
    const std::string dir = directory_of(path);
    // Without a slash rfind gives npos, and npos + 1 is 0, so the whole path is the name.
    const std::string name = path.substr(path.rfind(kSeparator) + 1);

    std::string tempPath;
    const int fd = open_temporary(dir, name, tempPath);
    if (fd < 0) {
        error = system_reason("Cannot create a temporary file", errno);
        return WriteResult::Failed;
    }
    const char* failedStep = nullptr;
    // The chain stops at the first failure, so errno still belongs to the step named. The fsync
    // comes before the rename; otherwise a crash could leave the final name on incomplete
    // contents.
    if (!hold_alone(fd)) failedStep = "Cannot lock the temporary file";
    else if (!write_all(fd, bytes)) failedStep = "Cannot write the file";
    else if (::fsync(fd) != 0) failedStep = "Cannot flush the file to disk";
    // Saved before close, which may change errno; the value is used only when a step has failed.
    int reason = errno;
    if (::close(fd) != 0 && !failedStep) {
        failedStep = "Cannot close the file";
        reason = errno;
    }
    if (!failedStep && place(tempPath, path, placing) != 0) {
        failedStep = "Cannot rename the file into place";
        reason = errno;
    }
    if (failedStep) {
        ::unlink(tempPath.c_str());
        // A taken name is an answer of its own, and error is left as it was.
        if (reason == EEXIST) return WriteResult::NameTaken;
        error = system_reason(failedStep, reason);
        return WriteResult::Failed;
    }
    // Failed does not mean absent here: the new file already has its final name, so a retry
    // through writeWhole would get NameTaken.
    if (!sync_directory(dir)) {
        error = system_reason("The file is in place, but the directory could not be synced", errno);
        return WriteResult::Failed;
    }
    return WriteResult::Written;
}

}  // namespace

std::string PosixDataFiles::dataDirectory() {
    if (!directory_.empty()) return directory_;
    return join(home_directory(), kDirectoryName);
}

std::string PosixDataFiles::join(const std::string& dir, const std::string& name) {
    // "/data/" and "/data" both give "/data/NAME".
    if (!dir.empty() && dir.back() == kSeparator) return dir + name;
    return dir + kSeparator + name;
}

// True for a directory too. False also covers a dangling symbolic link and a path that may not be
// searched.
bool PosixDataFiles::exists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

bool PosixDataFiles::prepareDataDirectory(std::string& error) {
    return prepare_data_directory(dataDirectory(), error);
}

bool PosixDataFiles::makeDirectory(const std::string& dir, std::string& error) { return make_directory(dir, error); }

WriteResult PosixDataFiles::writeWhole(const std::string& path, std::string_view bytes, std::string& error) {
    return write_through_temporary(path, bytes, Placing::WithoutReplacing, error);
}

bool PosixDataFiles::replaceWhole(const std::string& path, std::string_view bytes, std::string& error) {
    // False can also mean that the file was replaced but its directory could not be synced.
    return write_through_temporary(path, bytes, Placing::Replacing, error) == WriteResult::Written;
}

bool PosixDataFiles::readWhole(const std::string& path, std::string& bytes, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = system_reason("Cannot open the file", errno);
        return false;
    }
    // Cleared only once the file is open: a failed open leaves the caller's bytes alone, while a
    // later read error leaves the part read so far.
    bytes.clear();
    char buffer[65536];
    ssize_t got = 0;
    while ((got = ::read(fd, buffer, sizeof buffer)) != 0) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;
        bytes.append(buffer, static_cast<size_t>(got));
        // Checked after each chunk, so memory use stays within one buffer of the limit even if the
        // file grows during the reading.
        if (bytes.size() > kReadWholeBytesMax) {
            ::close(fd);
            bytes.clear();
            error = "The file is larger than " + std::to_string(kReadWholeBytesMax >> 20) +
                    " MB, which no data file is; it was not read.";
            return false;
        }
    }
    const int reason = errno;
    ::close(fd);
    if (got < 0) error = system_reason("Cannot read the file", reason);
    return got == 0;
}

std::vector<std::string> PosixDataFiles::namesEndingIn(const std::string& dir, std::string_view suffix) {
    std::vector<std::string> names;
    std::error_code ec;
    // With ec, a directory that cannot be opened gives an empty list instead of an exception.
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        std::string name = entry.path().filename().string();
        // The strict comparison leaves out a file whose whole name is the suffix.
        if (name.size() > suffix.size() && name.ends_with(suffix) && entry.is_regular_file(ec))
            names.push_back(std::move(name));
    }
    // The system lists entries in no set order; sorting makes the result repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

std::unique_ptr<JournalFile> PosixDataFiles::createJournal(const std::string& path, std::string_view header,
                                                           WriteResult& result, std::string& error) {
    return create_posix_journal(path, header, result, error);
}

std::unique_ptr<JournalFile> PosixDataFiles::takeOverJournal(const std::string& path, std::string& error) {
    return take_over_posix_journal(path, error);
}

void PosixDataFiles::removeLeftoverTemporaries(const std::string& dir) {
    for (const std::string& name : namesEndingIn(dir, kTempSuffix)) {
        if (!is_own_temporary(name)) continue;
        // A write still going on in another monitor holds its temporary file.
        const std::string path = join(dir, name);
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        // The attempt does not wait: a lock held elsewhere makes it fail, and the file stays.
        if (hold_alone(fd)) ::unlink(path.c_str());
        ::close(fd);
    }
}

std::vector<std::string> PosixDataFiles::fallbackDirectories() {
    const char* temporary = std::getenv("TMPDIR");
    return {home_directory(), temporary && *temporary ? temporary : "/tmp"};
}

}  // namespace vx
