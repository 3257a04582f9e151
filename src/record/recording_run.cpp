/*
 * Names and numbers a run's files, stores their samples and writes the current file out. begin_run
 * resets the run and lets begin_file open the first file; append_sample then fills the sample
 * array and the journal side by side. save_current_file leaves the sample count as it is:
 * begin_file sets it back to zero.
 */
#include "record/recording_run.h"

#include <cstdio>

#include "record/file_name.h"
#include "record/journal_format.h"
#include "record/record_cycle.h"

namespace vx {

namespace {

bool name_in_use(DataFiles& files, const std::string& dir, const std::string& name) {
    return files.exists(files.join(dir, name)) || files.exists(files.join(dir, name + std::string(kJournalSuffix)));
}

}  // namespace

void begin_file(RecordingRun& run, char letter, Clock& clock, DataFiles& files) {
    run.fileStart = clock.now();
    build_file_name(run.fileName, sizeof run.fileName, letter, run.fileStart);
    const std::string dir = files.dataDirectory(), given = run.fileName;
    std::string name = given;
    for (int number = 2; name_in_use(files, dir, name); ++number) name = numbered_name(given, number);
    std::snprintf(run.fileName, sizeof run.fileName, "%s", name.c_str());
    run.sampleCount = 0;
    run.ticksSinceSample = 0;
    ++run.fileNumber;
}

void begin_run(RecordingRun& run, const RunSettings& settings, Clock& clock, DataFiles& files) {
    run.settings = settings;
    // Zero before begin_file, which counts it up to 1.
    run.fileNumber = 0;
    begin_file(run, kFirstFileLetter, clock, files);
    run.cycleTicks = cycle_ticks(settings.cycleSeconds);
    run.running = true;
    run.restoreAutoOff = false;
}

SaveOutcome save_current_file(RecordingRun& run, RunJournal& journal, DataFiles& files) {
    SaveOptions options;
    options.keptNote = journal_kept_note(journal, run);
    SaveOutcome outcome = save_data_file(run, files, options);
    if (outcome.result == SaveResult::Written) {
        // Only after a successful write: until then the journal still holds the samples.
        if (journal.file) settle_journal(*journal.file, outcome.path);
        journal = RunJournal{};
    }
    return outcome;
}

std::string append_sample(RecordingRun& run, int32_t sample, RunJournal& journal, DataFiles& files) {
    std::string problem;
    if (run.sampleCount == 0) problem = begin_journal(journal, run, files);
    // No bound is checked here, so the caller must begin a new file before the array is full.
    run.samples[run.sampleCount] = sample;
    ++run.sampleCount;
    // Called once the count includes the new sample. If beginning the journal failed too, that
    // earlier problem is the one returned.
    const std::string appended = journal_latest_sample(journal, run);
    return problem.empty() ? appended : problem;
}

}  // namespace vx
