#include "record/run_journal.h"

#include <string_view>

#include "record/data_file.h"
#include "record/file_name.h"
#include "record/journal_format.h"

namespace vx {
namespace {

constexpr uint8_t kTicksPerSync = 10;  // a second
constexpr int kNameAttempts = 100;

// The run goes on in memory; the data file at its end is the next chance.
void give_up(RunJournal& journal, const std::string& where, const std::string& reason, Ui& ui) {
    journal.broken = true;
    show_file_error(ui, "The journal " + where + " cannot be written.\n" + reason +
                            "\nThe recording goes on; its samples are kept in memory until its data file is written.");
}

bool append(RunJournal& journal, std::string_view bytes, Ui& ui) {
    if (!journal.file || journal.broken) return false;
    std::string error;
    if (!journal.file->append(bytes, error)) {
        give_up(journal, journal.file->path(), error, ui);
        return false;
    }
    journal.unsynced = true;
    return true;
}

}  // namespace

void begin_journal(RunJournal& journal, const RecordingRun& run, DataFiles& files, Ui& ui) {
    journal = RunJournal{};
    const std::string dir = files.dataDirectory();
    const std::string given = std::string(run.fileName) + std::string(kJournalSuffix);
    std::string error;
    if (!files.makeDirectory(dir, error)) {
        give_up(journal, files.join(dir, given), "Cannot make the data directory " + dir + ": " + error, ui);
        return;
    }
    const std::string header = journal_header(run);
    WriteResult result = WriteResult::NameTaken;
    std::string name = given;
    for (int number = 2; result == WriteResult::NameTaken && number <= kNameAttempts; ++number) {
        journal.file = files.createJournal(files.join(dir, name), header, result, error);
        name = numbered_name(given, number);
    }
    if (!journal.file) give_up(journal, files.join(dir, given), error.empty() ? "Every name is taken" : error, ui);
}

void journal_latest_sample(RunJournal& journal, const RecordingRun& run, Ui& ui) {
    JournalRecord record;
    latest_sample_record(run, record);
    if (append(journal, {record, sizeof record}, ui)) journal.kept = run.sampleCount;
}

void journal_sync_step(RunJournal& journal, Ui& ui) {
    if (++journal.ticksSinceSync < kTicksPerSync) return;
    journal.ticksSinceSync = 0;
    if (!journal.unsynced || !journal.file || journal.broken) return;
    journal.unsynced = false;
    std::string error;
    if (!journal.file->sync(error)) give_up(journal, journal.file->path(), error, ui);
}

void journal_continuation(RunJournal& journal, const RecordingRun& run, Ui& ui) {
    JournalRecord record;
    continuation_record(run, record);
    append(journal, {record, sizeof record}, ui);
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
