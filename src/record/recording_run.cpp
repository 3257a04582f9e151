#include "record/recording_run.h"

#include "record/file_name.h"
#include "record/record_cycle.h"

namespace vx {

void begin_file(RecordingRun& run, char letter, Clock& clock) {
    run.fileStart = clock.now();
    build_file_name(run.fileName, sizeof run.fileName, letter, run.fileStart);
    run.sampleCount = 0;
    run.ticksSinceSample = 0;
}

void begin_run(RecordingRun& run, const RunSettings& settings, Clock& clock) {
    run.settings = settings;
    begin_file(run, kFirstFileLetter, clock);
    run.cycleTicks = cycle_ticks(settings.cycleSeconds);
    run.running = true;
    run.restoreAutoOff = false;
}

SaveOutcome save_current_file(RecordingRun& run, RunJournal& journal, DataFiles& files) {
    SaveOptions options;
    options.keptNote = journal_kept_note(journal, run);
    SaveOutcome outcome = save_data_file(run, files, options);
    if (outcome.result == SaveResult::Written) {
        if (journal.file) settle_journal(*journal.file, outcome.path);
        journal = RunJournal{};
    }
    return outcome;
}

std::string append_sample(RecordingRun& run, int32_t sample, RunJournal& journal, DataFiles& files) {
    std::string problem;
    if (run.sampleCount == 0) problem = begin_journal(journal, run, files);
    run.samples[run.sampleCount] = sample;
    ++run.sampleCount;
    const std::string appended = journal_latest_sample(journal, run);
    return problem.empty() ? appended : problem;
}

}  // namespace vx
