/*
 * Goes through the journals left in the data directory, saves the samples of each as a data file
 * and reports the result. recover_left_runs takes over one journal at a time and hands it to
 * recover, which reads it into a shared run and adds what happened to an Outcome; the report's
 * title and text are built from that at the end. A journal is removed without a save only when it
 * names the file it became or is undamaged and empty; unreadable ones and those of a later version
 * stay in place.
 */
#include "record/journal_recovery.h"

#include <memory>
#include <string>
#include <vector>

#include "record/data_file.h"
#include "record/echoed_text.h"
#include "record/journal_format.h"
#include "record/run_journal.h"
#include "record/recording_state.h"

namespace vx {
namespace {

constexpr const char* kRecoveredTitle = "Recordings recovered";
constexpr const char* kNotRecoveredTitle = "Journal not recovered";
constexpr std::string_view kDamagedSuffix = ".damaged";
constexpr int kDamagedNames = 100;
// Lines a message lists before it counts the rest: what a screen shows.
constexpr std::size_t kLinesShown = 20;

struct Outcome {
    std::vector<std::string> saved;     // a line per data file saved from a journal
    std::vector<std::string> notSaved;  // a line per journal that was not
    std::vector<std::string> fileErrors;
    std::vector<RecoveredFile> files;
};

// With 25 entries, the first 20 are listed and the last line says "… and 5 more".
std::string lines(const std::vector<std::string>& each) {
    std::string text;
    for (std::size_t i = 0; i < each.size() && i < kLinesShown; ++i) text += (text.empty() ? "" : "\n") + each[i];
    if (each.size() > kLinesShown) text += "\n… and " + std::to_string(each.size() - kLinesShown) + " more";
    return text;
}

std::string count_text(std::uint64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Each part opens with "; " so that it can be appended to a sentence; an undamaged reading gives
// empty text.
std::string damage_text(const JournalReading& reading) {
    std::string text;
    if (reading.damagedRecords > 0)
        text += "; " + count_text(static_cast<std::uint64_t>(reading.damagedRecords), "damaged record", "damaged records") +
                " passed over";
    if (reading.unreadBytes > 0)
        text += "; the last " + count_text(reading.unreadBytes, "byte", "bytes") + " of its journal could not be read";
    return text;
}

// Kept beside the data file under a name that says what it is; never removed.
std::string keep_as_damaged(JournalFile& journal) {
    const std::string given = journal.path() + std::string(kDamagedSuffix);
    std::string error;
    // rename fails with an empty error when the name is taken, and the next is tried: .damaged,
    // .damaged-2, up to .damaged-100. A real error ends the search. The new name no longer ends in
    // kJournalSuffix, so later starts do not pick the journal up again.
    for (int number = 1; number <= kDamagedNames; ++number) {
        const std::string name = number == 1 ? given : given + "-" + std::to_string(number);
        if (journal.rename(name, error)) return "it is kept as " + escaped(name);
        if (!error.empty()) break;
    }
    return "it stays as " + escaped(journal.path()) + (error.empty() ? "" : " (" + error + ")");
}

void recover(JournalFile& journal, RecordingRun& run, DataFiles& files, Outcome& outcome) {
    std::string bytes, error;
    std::uint64_t size = 0;
    if (!journal.readStart(kJournalBytesMax, bytes, size, error)) {
        outcome.notSaved.push_back("The journal " + escaped(journal.path()) + " could not be read: " + error +
                                   ". It stays for the next start.");
        return;
    }
    const JournalReading reading = read_journal(bytes, size, run);
    // Tested before headerFault, which is set in this case as well: otherwise the journal would be
    // renamed as damaged, and a later program would not find it under its suffix.
    if (reading.laterVersion) {
        outcome.notSaved.push_back("The journal " + escaped(journal.path()) + " was left in place: " +
                                   reading.headerFault + ".");
        return;
    }
    if (!reading.headerFault.empty()) {
        // Read before keep_as_damaged may rename the journal, so that the message gives the name
        // under which it was found.
        const std::string path = escaped(journal.path());
        outcome.notSaved.push_back("The journal " + path + " is damaged: " + reading.headerFault + "; " +
                                   keep_as_damaged(journal) + ".");
        return;
    }
    // Written by the run before it ended; only the journal's removal was left.
    if (!reading.became.empty()) {
        // A failure is not reported: the journal then still has its became line, and the next
        // start tries the removal again.
        journal.remove(error);
        return;
    }
    if (run.sampleCount == 0) {
        // Undamaged and without samples, it holds nothing to lose. With damage, the unread bytes
        // might have been samples, so it is kept.
        if (!reading.damaged()) journal.remove(error);
        else {
            const std::string path = escaped(journal.path());
            outcome.notSaved.push_back("The journal " + path + " held no intact sample" + damage_text(reading) + "; " +
                                       keep_as_damaged(journal) + ".");
        }
        return;
    }
    // A file that looks the same is no proof: a duplicate is better than a loss.
    SaveOptions options;
    options.keptNote = "Its samples are kept in the journal " + escaped(journal.path()) + ".";
    const SaveOutcome saved = save_data_file(run, files, options);
    // The journal keeps its name and contents here, so the next start finds it and tries again.
    if (saved.result == SaveResult::Failed) {
        outcome.fileErrors.push_back(saved.problem);
        return;
    }
    outcome.files.push_back({saved.path, saved.name, run.sampleCount, run.file.mode, run.fileStart});
    std::string line = saved.name + ": " + count_text(static_cast<std::uint64_t>(run.sampleCount), "sample", "samples");
    // The data file holds only the intact samples. The bytes passed over exist nowhere else, so a
    // damaged journal is kept after the save.
    if (reading.damaged()) {
        std::string ignored;
        if (journal.append(became_line(saved.path), ignored)) journal.sync(ignored);
        line += damage_text(reading) + "; " + keep_as_damaged(journal);
    } else {
        settle_journal(journal, saved.path);
    }
    outcome.saved.push_back(line);
}

}  // namespace

RecoveryReport recover_left_runs(DataFiles& files) {
    const std::string dir = files.dataDirectory();
    files.removeLeftoverTemporaries(dir);
    // On the heap: a file's samples live in it.
    auto run = std::make_unique<RecordingRun>();
    Outcome outcome;
    // One run serves all the journals, as read_journal resets its sample count each time. Each
    // journal is let go before the next is taken over.
    for (const std::string& name : files.namesEndingIn(dir, kJournalSuffix)) {
        std::string error;
        const std::string path = files.join(dir, name);
        // Null while another monitor still records into it.
        if (auto journal = files.takeOverJournal(path, error)) recover(*journal, *run, files, outcome);
        else if (!error.empty())
            outcome.notSaved.push_back("The journal " + escaped(path) + " could not be read: " + error +
                                       ". It stays for the next start.");
    }
    // One saved recording is enough for the recovered title; journals that were not saved are then
    // listed below it. Failed saves travel separately in fileErrors and never set a title.
    if (!outcome.saved.empty()) {
        const bool one = outcome.saved.size() == 1;
        std::string text = std::string(one ? "A recording that did not end was saved from its journal"
                                           : "Recordings that did not end were saved from their journals") +
                           " in " + escaped(dir) + ":\n" + lines(outcome.saved);
        if (!outcome.notSaved.empty()) text += "\n" + lines(outcome.notSaved);
        return {kRecoveredTitle, text, outcome.fileErrors, outcome.files};
    }
    // No files are passed here, because recover adds to files and saved together, and saved is
    // empty.
    if (!outcome.notSaved.empty()) return {kNotRecoveredTitle, lines(outcome.notSaved), outcome.fileErrors};
    return {{}, {}, outcome.fileErrors};
}

}  // namespace vx
