#pragma once
// Data files and journals in memory, with failures on demand.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "record/data_files.h"
#include "tests/support/op_log.h"

namespace vx::test {

class MemoryFiles : public DataFiles {
public:
    std::string directory = "/data/VX-350lab";
    std::map<std::string, std::string> files;
    // Journals by path, kept apart so that a test sees the data files alone.
    std::map<std::string, std::string> journals;
    std::set<std::string> directories;
    // Journals another running monitor holds, and those that cannot be opened.
    std::set<std::string> heldElsewhere;
    std::set<std::string> unreadable;
    bool failMakeDirectory = false;
    bool failWrite = false;
    std::set<std::string> fullDirectories;  // writes of files into them fail
    bool failJournal = false;         // creating one
    int journalAppendsBeforeFailure = -1;  // -1: never
    int journalSyncs = 0;
    int temporaryCleanups = 0;
    OpLog* log = nullptr;  // when set, each write is logged as "write <path>"

    std::string dataDirectory() override { return directory; }
    std::string join(const std::string& dir, const std::string& name) override { return dir + "/" + name; }
    bool exists(const std::string& path) override;
    bool makeDirectory(const std::string& dir, std::string& error) override;
    bool prepareDataDirectory(std::string& error) override { return makeDirectory(directory, error); }
    WriteResult writeWhole(const std::string& path, std::string_view bytes, std::string& error) override;
    bool replaceWhole(const std::string& path, std::string_view bytes, std::string& error) override;
    bool readWhole(const std::string& path, std::string& bytes, std::string& error) override;
    std::vector<std::string> namesEndingIn(const std::string& dir, std::string_view suffix) override;
    std::unique_ptr<JournalFile> createJournal(const std::string& path, std::string_view header, WriteResult& result,
                                               std::string& error) override;
    std::unique_ptr<JournalFile> takeOverJournal(const std::string& path, std::string& error) override;
    void removeLeftoverTemporaries(const std::string& dir) override;
    std::vector<std::string> fallbackDirectories() override { return {"/home/user", "/tmp"}; }

    // The one journal there is; empty when there is none.
    std::string onlyJournal() const;
};

}  // namespace vx::test
