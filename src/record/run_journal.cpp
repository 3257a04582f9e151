/*
 * Keeps a copy of the current file's samples on disk while the run holds them in memory. Each new
 * sample is appended by itself; when a write fails the journal is marked behind, later samples
 * wait in memory, and the step called every tick tries again on each tenth call, with all missing
 * samples in one write. `kept` counts the samples the journal has, so catching up begins at kept +
 * 1. Each new file starts with fresh state from begin_journal, and a text for the user is returned
 * once per spell of trouble.
 */
#include "record/run_journal.h"

#include <string_view>

#include "record/file_name.h"
#include "record/journal_format.h"

namespace vx {
namespace {

constexpr uint8_t kTicksPerSync = 10;  // a second
constexpr int kNameAttempts = 100;

// The run goes on in memory, and the journal is tried again once a second.
std::string fell_behind(RunJournal& journal, const std::string& where, const std::string& reason) {
    // Set ahead of the early return, so that every failure puts the journal behind although only
    // the first is told. A successful catch_up or a new journal lets the next failure be told
    // again.
    journal.behind = true;
    if (journal.toldBehind) return {};
    journal.toldBehind = true;
    return "The journal " + where + " cannot be written.\n" + reason +
           "\nThe recording goes on; its samples are kept in memory and go to the journal as soon as it can be "
           "written again.";
}

// Leaves journal.file null on failure; catch_up tests that pointer, since the text is empty both
// on success and on a failure already told.
std::string create(RunJournal& journal, const RecordingRun& run, DataFiles& files) {
    const std::string dir = files.dataDirectory();
    const std::string given = std::string(run.fileName) + std::string(kJournalSuffix);
    std::string error;
    if (!files.makeDirectory(dir, error))
        return fell_behind(journal, files.join(dir, given), "Cannot make the data directory " + dir + ": " + error);
    const std::string header = journal_header(run);
    WriteResult result = WriteResult::NameTaken;
    std::string name = given;
    // The name made at the end of a pass is tried in the next, so the given name goes first and
    // the one numbered 2 second. Any outcome but a taken name ends the loop, as another name would
    // not help.
    for (int number = 2; result == WriteResult::NameTaken && number <= kNameAttempts; ++number) {
        journal.file = files.createJournal(files.join(dir, name), header, result, error);
        name = numbered_name(given, number);
    }
    if (!journal.file)
        return fell_behind(journal, files.join(dir, given), error.empty() ? "Every name is taken" : error);
    return {};
}

// The samples from the first the journal lacks up to the latest, in one write.
std::string catch_up(RunJournal& journal, const RecordingRun& run, DataFiles& files) {
    if (!journal.file) {
        if (std::string problem = create(journal, run, files); !journal.file) return problem;
    }
    std::string records;
    // With 40 samples kept and 52 in the run, the records 41 to 52 go out together and `kept`
    // becomes 52. If the write fails, `kept` stays at 40 and the next try begins at 41 again.
    for (int index = journal.kept + 1; index <= run.sampleCount; ++index) {
        JournalRecord record;
        sample_journal_record(run, index, record);
        records.append(record, sizeof record);
    }
    std::string error;
    if (!journal.file->append(records, error)) return fell_behind(journal, journal.file->path(), error);
    journal.kept = run.sampleCount;
    journal.behind = false;
    journal.toldBehind = false;
    journal.unsynced = true;
    return {};
}

}  // namespace

std::string begin_journal(RunJournal& journal, const RecordingRun& run, DataFiles& files) {
    // The assignment destroys the JournalFile still held, so one that is needed longer must be
    // moved out first.
    journal = RunJournal{};
    return create(journal, run, files);
}

std::string journal_latest_sample(RunJournal& journal, const RecordingRun& run) {
    // Appending the latest sample to a journal that lacks earlier ones would leave a gap, and
    // `kept` would count past it. The sample waits for catch_up instead, which writes them in
    // order.
    if (!journal.file || journal.behind) {
        journal.behind = true;
        return {};
    }
    JournalRecord record;
    sample_journal_record(run, run.sampleCount, record);
    std::string error;
    if (!journal.file->append({record, sizeof record}, error)) return fell_behind(journal, journal.file->path(), error);
    journal.kept = run.sampleCount;
    journal.unsynced = true;
    return {};
}

std::string journal_sync_step(RunJournal& journal, const RecordingRun& run, DataFiles& files) {
    // Nine calls in ten end here, which keeps the slow wait for the disk out of most ticks.
    if (++journal.ticksSinceSync < kTicksPerSync) return {};
    journal.ticksSinceSync = 0;
    // Catching up comes before the sync, so that what it writes reaches the disk in the same step.
    if (journal.behind && run.sampleCount > journal.kept) {
        if (std::string problem = catch_up(journal, run, files); journal.behind) return problem;
    }
    if (!journal.unsynced || !journal.file) return {};
    journal.unsynced = false;
    std::string error;
    if (!journal.file->sync(error)) return fell_behind(journal, journal.file->path(), error);
    return {};
}

std::string journal_continuation(RunJournal& journal, const RecordingRun& run, DataFiles& files) {
    // The continuation record has to follow the file's samples, so the missing ones go in first;
    // if they cannot, the record is not written either.
    if (journal.behind) {
        if (std::string problem = catch_up(journal, run, files); journal.behind) return problem;
    }
    if (!journal.file) return {};
    JournalRecord record;
    continuation_record(run, record);
    std::string error;
    if (!journal.file->append({record, sizeof record}, error)) return fell_behind(journal, journal.file->path(), error);
    return {};
}

std::string journal_kept_note(const RunJournal& journal, const RecordingRun& run) {
    if (!journal.file || journal.kept == 0) return {};
    const std::string where = "the journal " + journal.file->path();
    // With 40 of 52 samples kept the note speaks of the first 40 only, so the user is not promised
    // the other 12.
    if (journal.kept >= run.sampleCount)
        return "Its samples are kept in " + where + " and are saved from it at the next start.";
    return "The first " + std::to_string(journal.kept) + " of its " + std::to_string(run.sampleCount) +
           " samples are kept in " + where + " and are saved from it at the next start.";
}

bool settle_journal(JournalFile& journal, const std::string& path) {
    // Should the program end before the journal goes, the next start finds
    // this line and writes no second file.
    std::string error;
    // The line is synced before the journal is removed, so it is on the disk if the removal is cut
    // short. A failed append or sync does not stop the removal, whose success alone is returned.
    // Call this only once the data file has been written.
    if (journal.append(became_line(path), error)) journal.sync(error);
    return journal.remove(error);
}

}  // namespace vx
