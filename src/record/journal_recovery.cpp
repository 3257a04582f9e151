#include "record/journal_recovery.h"

#include <memory>
#include <string>
#include <vector>

#include "record/data_file.h"
#include "record/journal_format.h"
#include "record/recording_state.h"

namespace vx {
namespace {

constexpr const char* kRecoveredTitle = "Recordings recovered";
constexpr const char* kNotRecoveredTitle = "Journal not recovered";

struct Outcome {
    std::vector<std::string> saved;     // a line per data file saved from a journal
    std::vector<std::string> notSaved;  // a line per journal that was not
    std::vector<std::string> fileErrors;
};

std::string lines(const std::vector<std::string>& each) {
    std::string text;
    for (const std::string& line : each) text += (text.empty() ? "" : "\n") + line;
    return text;
}

std::string samples_text(int count) { return std::to_string(count) + (count == 1 ? " sample" : " samples"); }

std::string unread_text(std::size_t bytes) {
    return "the last " + std::to_string(bytes) + " bytes of its journal could not be read";
}

void recover(JournalFile& journal, RecordingRun& run, DataFiles& files, Outcome& outcome) {
    std::string bytes, error;
    if (!files.readWhole(journal.path(), bytes, error)) {
        outcome.notSaved.push_back("The journal " + journal.path() + " could not be read: " + error + ".");
        return;
    }
    const JournalReading reading = read_journal(bytes, run);
    if (!reading.headerFault.empty()) {
        outcome.notSaved.push_back("The journal " + journal.path() + " was left in place: " + reading.headerFault + ".");
        return;
    }
    SaveOptions options;
    options.keptNote = "Its samples are kept in the journal " + journal.path() + ".";
    options.sameBytesAreThisFile = true;
    SaveResult result = SaveResult::AlreadyThere;
    if (run.sampleCount > 0) {
        const SaveOutcome saved = save_data_file(run, files, options);
        result = saved.result;
        if (result == SaveResult::Failed) outcome.fileErrors.push_back(saved.problem);
    } else if (reading.unreadBytes > 0)
        outcome.notSaved.push_back("The journal " + journal.path() + " held no whole sample; " +
                                   unread_text(reading.unreadBytes) + ".");
    if (result == SaveResult::Failed) return;
    if (result == SaveResult::Written) {
        std::string line = std::string(run.fileName) + ": " + samples_text(run.sampleCount);
        if (reading.unreadBytes > 0) line += "; " + unread_text(reading.unreadBytes);
        outcome.saved.push_back(line);
    }
    journal.remove(error);
}

}  // namespace

RecoveryReport recover_left_runs(DataFiles& files) {
    const std::string dir = files.dataDirectory();
    files.removeLeftoverTemporaries(dir);
    // On the heap: a file's samples live in it.
    auto run = std::make_unique<RecordingRun>();
    Outcome outcome;
    for (const std::string& name : files.namesEndingIn(dir, kJournalSuffix)) {
        // Null while another monitor still records into it.
        if (auto journal = files.takeOverJournal(files.join(dir, name))) recover(*journal, *run, files, outcome);
    }
    if (!outcome.saved.empty()) {
        const bool one = outcome.saved.size() == 1;
        std::string text = std::string(one ? "A recording that did not end was saved from its journal"
                                           : "Recordings that did not end were saved from their journals") +
                           " in " + dir + ":\n" + lines(outcome.saved);
        if (!outcome.notSaved.empty()) text += "\n" + lines(outcome.notSaved);
        return {kRecoveredTitle, text, outcome.fileErrors};
    }
    if (!outcome.notSaved.empty()) return {kNotRecoveredTitle, lines(outcome.notSaved), outcome.fileErrors};
    return {{}, {}, outcome.fileErrors};
}

}  // namespace vx
