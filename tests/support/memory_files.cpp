/*
 * Keeps files and journals as strings in two maps keyed by full path, with switches that make
 * single operations fail. A journal handle holds no bytes itself: it works on the journal map
 * under its path until it is removed, or renamed into the finished files. Creating a file, journal
 * or new name is refused when the path is already a file, journal or directory, so names stay
 * unique across the three.
 */
#include "tests/support/memory_files.h"

namespace vx::test {
namespace {

constexpr const char* kNoSpace = "No space left on device";

// Refers to the `MemoryFiles` that made it, which must outlive it. Dropping the handle leaves the
// journal's bytes in the map.
class MemoryJournal : public JournalFile {
public:
    MemoryJournal(MemoryFiles& files, std::string path) : files_(files), path_(std::move(path)) {}
    const std::string& path() const override { return path_; }
    bool append(std::string_view bytes, std::string& error) override {
        // At 0 every append fails and adds nothing; a positive count is used up by successes, so 2
        // allows two appends and fails the third. A negative count sets no limit.
        if (files_.journalAppendsBeforeFailure == 0) {
            error = kNoSpace;
            return false;
        }
        if (files_.journalAppendsBeforeFailure > 0) --files_.journalAppendsBeforeFailure;
        files_.journals[path_] += bytes;
        return true;
    }
    bool sync(std::string&) override {
        ++files_.journalSyncs;
        return true;
    }
    bool remove(std::string&) override {
        files_.journals.erase(path_);
        return true;
    }
    bool readStart(std::size_t most, std::string& bytes, std::uint64_t& size, std::string&) override {
        const std::string& all = files_.journals[path_];
        size = all.size();
        bytes = all.substr(0, most);
        return true;
    }
    bool rename(const std::string& path, std::string&) override {
        // A taken name returns false without an error text, and the journal stays under its old
        // path.
        if (files_.exists(path)) return false;
        files_.files[path] = files_.journals[path_];
        files_.journals.erase(path_);
        // The handle follows the move, so `path` gives the finished file's name from here on.
        path_ = path;
        return true;
    }

private:
    MemoryFiles& files_;
    std::string path_;
};

}  // namespace

bool MemoryFiles::exists(const std::string& path) {
    return files.count(path) || journals.count(path) || directories.count(path);
}

bool MemoryFiles::makeDirectory(const std::string& dir, std::string& error) {
    if (failMakeDirectory) {
        error = "Not a directory";
        return false;
    }
    directories.insert(dir);
    return true;
}

WriteResult MemoryFiles::writeWhole(const std::string& path, std::string_view bytes, std::string& error) {
    if (log) log->add("write " + path);
    // The directory is what precedes the last slash: "out/a.csv" is refused when "out" is among
    // the full ones. This comes before the name check, so a full directory gives `Failed` even for
    // a taken name.
    if (failWrite || fullDirectories.count(path.substr(0, path.rfind('/')))) {
        error = kNoSpace;
        return WriteResult::Failed;
    }
    if (exists(path)) return WriteResult::NameTaken;
    files[path] = std::string(bytes);
    return WriteResult::Written;
}

bool MemoryFiles::replaceWhole(const std::string& path, std::string_view bytes, std::string& error) {
    // The old entry has to go first, or `writeWhole` would answer `NameTaken`.
    files.erase(path);
    return writeWhole(path, bytes, error) == WriteResult::Written;
}

bool MemoryFiles::readWhole(const std::string& path, std::string& bytes, std::string& error) {
    for (const auto* place : {&files, &journals}) {
        if (auto it = place->find(path); it != place->end()) {
            bytes = it->second;
            return true;
        }
    }
    error = "No such file or directory";
    return false;
}

std::vector<std::string> MemoryFiles::namesEndingIn(const std::string& dir, std::string_view suffix) {
    std::vector<std::string> names;
    for (const auto* place : {&files, &journals})
        for (const auto& [path, bytes] : *place)
            if (path.starts_with(dir + "/") && path.ends_with(suffix)) names.push_back(path.substr(dir.size() + 1));
    return names;
}

std::unique_ptr<JournalFile> MemoryFiles::createJournal(const std::string& path, std::string_view header,
                                                        WriteResult& result, std::string& error) {
    // Set ahead of the checks, so the forced failure below needs only its error text.
    result = WriteResult::Failed;
    if (failJournal) {
        error = kNoSpace;
        return nullptr;
    }
    if (exists(path)) {
        result = WriteResult::NameTaken;
        return nullptr;
    }
    journals[path] = std::string(header);
    result = WriteResult::Written;
    return std::make_unique<MemoryJournal>(*this, path);
}

std::unique_ptr<JournalFile> MemoryFiles::takeOverJournal(const std::string& path, std::string& error) {
    if (unreadable.count(path)) {
        error = "Cannot open the journal: Permission denied";
        return nullptr;
    }
    // A journal held elsewhere or not there gives null with `error` untouched, unlike an
    // unreadable one, which sets a text.
    if (heldElsewhere.count(path) || (!journals.count(path) && !files.count(path))) return nullptr;
    // A journal a test planted among the files moves to the journals.
    if (auto it = files.find(path); it != files.end()) journals[path] = it->second, files.erase(it);
    return std::make_unique<MemoryJournal>(*this, path);
}

void MemoryFiles::removeLeftoverTemporaries(const std::string&) { ++temporaryCleanups; }

// Gives an empty text when there is no journal or more than one.
std::string MemoryFiles::onlyJournal() const { return journals.size() == 1 ? journals.begin()->second : ""; }

}  // namespace vx::test
