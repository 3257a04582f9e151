#include "record/run_journal.h"

#include <string_view>

#include "record/file_name.h"
#include "record/journal_format.h"

namespace vx {
namespace {

constexpr uint8_t kTicksPerSync = 10;  // a second
constexpr int kNameAttempts = 100;

// The run goes on in memory; the data file at its end is the next chance.
std::string give_up(RunJournal& journal, const std::string& where, const std::string& reason) {
    journal.broken = true;
    return "The journal " + where + " cannot be written.\n" + reason +
           "\nThe recording goes on; its samples are kept in memory until its data file is written.";
}

std::string append(RunJournal& journal, std::string_view bytes, bool& appended) {
    appended = false;
    if (!journal.file || journal.broken) return {};
    std::string error;
    if (!journal.file->append(bytes, error)) return give_up(journal, journal.file->path(), error);
    journal.unsynced = true;
    appended = true;
    return {};
}

}  // namespace

std::string begin_journal(RunJournal& journal, const RecordingRun& run, DataFiles& files) {
    journal = RunJournal{};
    const std::string dir = files.dataDirectory();
    const std::string given = std::string(run.fileName) + std::string(kJournalSuffix);
    std::string error;
    if (!files.makeDirectory(dir, error))
        return give_up(journal, files.join(dir, given), "Cannot make the data directory " + dir + ": " + error);
    const std::string header = journal_header(run);
    WriteResult result = WriteResult::NameTaken;
    std::string name = given;
    for (int number = 2; result == WriteResult::NameTaken && number <= kNameAttempts; ++number) {
        journal.file = files.createJournal(files.join(dir, name), header, result, error);
        name = numbered_name(given, number);
    }
    if (!journal.file) return give_up(journal, files.join(dir, given), error.empty() ? "Every name is taken" : error);
    return {};
}

std::string journal_latest_sample(RunJournal& journal, const RecordingRun& run) {
    JournalRecord record;
    latest_sample_record(run, record);
    bool appended = false;
    std::string problem = append(journal, {record, sizeof record}, appended);
    if (appended) journal.kept = run.sampleCount;
    return problem;
}

std::string journal_sync_step(RunJournal& journal) {
    if (++journal.ticksSinceSync < kTicksPerSync) return {};
    journal.ticksSinceSync = 0;
    if (!journal.unsynced || !journal.file || journal.broken) return {};
    journal.unsynced = false;
    std::string error;
    if (!journal.file->sync(error)) return give_up(journal, journal.file->path(), error);
    return {};
}

std::string journal_continuation(RunJournal& journal, const RecordingRun& run) {
    JournalRecord record;
    continuation_record(run, record);
    bool appended = false;
    return append(journal, {record, sizeof record}, appended);
}

std::string journal_kept_note(const RunJournal& journal, const RecordingRun& run) {
    if (!journal.file || journal.kept == 0) return {};
    const std::string where = "the journal " + journal.file->path();
    if (journal.kept >= run.sampleCount)
        return "Its samples are kept in " + where + " and are saved from it at the next start.";
    return "The first " + std::to_string(journal.kept) + " of its " + std::to_string(run.sampleCount) +
           " samples are kept in " + where + " and are saved from it at the next start.";
}

void end_journal(RunJournal& journal, bool fileSafe) {
    std::string ignored;
    // A journal that stays behind is saved from at the next start.
    if (journal.file && fileSafe) journal.file->remove(ignored);
    journal = RunJournal{};
}

}  // namespace vx
