#pragma once
// The file system as the data files and their journals need it.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "record/journal_file.h"

namespace vx {

enum class WriteResult { Written, NameTaken, Failed };

// Far above the largest data file a run writes (12,000 samples, about 400 kB).
inline constexpr std::size_t kReadWholeBytesMax = 16u << 20;

class DataFiles {
public:
    virtual ~DataFiles() = default;
    virtual std::string dataDirectory() = 0;
    virtual std::string join(const std::string& dir, const std::string& name) = 0;
    virtual bool exists(const std::string& path) = 0;
    // Creates the directory when missing; false and the system's reason otherwise.
    virtual bool makeDirectory(const std::string& dir, std::string& error) = 0;
    // The data directory is there, made when missing, and takes a new file
    // (a probe, removed at once); false and the system's reason otherwise.
    virtual bool prepareDataDirectory(std::string& error) = 0;
    // Writes the whole file or nothing: never leaves a partial file behind and
    // never replaces a file of that name (NameTaken, error empty).
    virtual WriteResult writeWhole(const std::string& path, std::string_view bytes, std::string& error) = 0;
    // The same for a file that the user chose to replace.
    virtual bool replaceWhole(const std::string& path, std::string_view bytes, std::string& error) = 0;
    // At most kReadWholeBytesMax: a larger file, or one without end, is refused with the reason.
    virtual bool readWhole(const std::string& path, std::string& bytes, std::string& error) = 0;
    // The names of the files in `dir` that end in `suffix`, in name order.
    virtual std::vector<std::string> namesEndingIn(const std::string& dir, std::string_view suffix) = 0;

    // A new journal beginning with `header`, held by this program until it is
    // closed: no other monitor takes it over. Null and NameTaken, or null and
    // the reason, otherwise.
    virtual std::unique_ptr<JournalFile> createJournal(const std::string& path, std::string_view header,
                                                       WriteResult& result, std::string& error) = 0;
    // A journal left by a run that did not end, held for its recovery. Null
    // when another program that is still running holds it, or it is gone;
    // null and the reason when it cannot be opened.
    virtual std::unique_ptr<JournalFile> takeOverJournal(const std::string& path, std::string& error) = 0;
    // Removes what this program's writes that never ended left in `dir`, and
    // nothing else.
    virtual void removeLeftoverTemporaries(const std::string& dir) = 0;
    // Folders that take the samples of a file the data folder cannot: the
    // home folder, then the temporary folder.
    virtual std::vector<std::string> fallbackDirectories() = 0;
};

}  // namespace vx
