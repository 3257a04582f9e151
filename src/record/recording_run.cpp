#include "record/recording_run.h"

#include <string>

#include "record/data_file.h"
#include "record/file_name.h"
#include "record/record_cycle.h"
#include "window/colours.h"
#include "window/control_ids.h"
#include "window/images.h"

namespace vx {
namespace {

// Locked while a run goes on; SW_POWER, SW_TRIGGER and SW_RECORD stay operable.
constexpr int kDimmedAtStart[] = {SW_HOLD, SW_MODE,        SW_ZERO, SW_OPEN_DATA,    NUM_RECORD_CYCLE, CHECK_TRIG_ONLY,
                                  CHECK_JUDGMENT, NUM_MIN, NUM_MAX, OPTION_POLARITY, OPTION_MAGNITUDE};
// Given back at the end; NUM_RECORD_CYCLE and CHECK_TRIG_ONLY follow the kind of run.
constexpr int kUndimmedAtEnd[] = {SW_HOLD, SW_MODE, SW_ZERO,         SW_OPEN_DATA,    CHECK_JUDGMENT,
                                  NUM_MIN, NUM_MAX, OPTION_POLARITY, OPTION_MAGNITUDE};

void dim(Ui& ui, int control, bool dimmed) { ui.setAttribute(control, ATTR_DIMMED, dimmed ? 1 : 0); }

void show_count(const RecordingRun& run, Ui& ui) {
    ui.setValue(DISPLAY_DATA_COUNT, std::string_view(std::to_string(run.sampleCount)));
}

void begin_file(RecordingRun& run, char letter, Clock& clock, Ui& ui) {
    run.fileStart = clock.now();
    build_file_name(run.fileName, sizeof run.fileName, letter, run.fileStart);
    ui.setValue(DISPLAY_FILE_NAME, std::string_view(run.fileName));
}

// The journal goes once the data file is safe; a failed write says where the samples are kept.
void save_file(RecordingRun& run, RunJournal& journal, DataFiles& files, Ui& ui) {
    SaveOptions options;
    options.keptNote = journal_kept_note(journal, run);
    end_journal(journal, save_data_file(run, files, ui, options) != SaveResult::Failed);
}

void reset_counts(RecordingRun& run, Ui& ui) {
    run.sampleCount = 0;
    run.ticksSinceSample = 0;
    run.triggerSamples = 0;
    show_count(run, ui);
}

}  // namespace

void begin_run(RecordingRun& run, const RunSettings& settings, Clock& clock, Ui& ui) {
    for (int control : kDimmedAtStart) dim(ui, control, true);
    ui.setAttribute(SW_RECORD, ATTR_IMAGE_FILE, std::string_view(img::kRecordRunning));
    ui.setValue(CAPTION_RECORD_ACTION, std::string_view("STOP"));
    ui.setAttribute(TITLE_RECORD, ATTR_TEXT_COLOR, kRed);
    begin_file(run, kFirstFileLetter, clock, ui);
    run.cycleTicks = cycle_ticks(settings.cycleSeconds);
    reset_counts(run, ui);
    run.running = true;
    run.restoreAutoOff = false;
    ui.setFocus(SW_RECORD);
}

bool finish_run(RecordingRun& run, RunJournal& journal, DataFiles& files, Ui& ui) {
    run.running = false;
    if (run.sampleCount != 0) save_file(run, journal, files, ui);
    else ui.setValue(DISPLAY_FILE_NAME, std::string_view("   "));
    for (int control : kUndimmedAtEnd) dim(ui, control, false);
    ui.setValue(CAPTION_RECORD_ACTION, std::string_view("START"));
    ui.setAttribute(SW_RECORD, ATTR_IMAGE_FILE, std::string_view(img::kRecordIdle));
    ui.setAttribute(TITLE_RECORD, ATTR_TEXT_COLOR, kWhite);
    if (!run.triggerOnly) dim(ui, NUM_RECORD_CYCLE, false);
    return run.restoreAutoOff;
}

void continue_in_next_file(RecordingRun& run, RunJournal& journal, DataFiles& files, Clock& clock, Ui& ui) {
    journal_continuation(journal, run, ui);
    run.fileName[0] = kContinuationFileLetter;
    save_file(run, journal, files, ui);
    begin_file(run, kContinuationFileLetter, clock, ui);
    reset_counts(run, ui);
}

void append_sample(RecordingRun& run, int32_t sample, RunJournal& journal, DataFiles& files, Ui& ui) {
    if (run.sampleCount == 0) begin_journal(journal, run, files, ui);
    run.samples[run.sampleCount] = sample;
    ++run.sampleCount;
    show_count(run, ui);
    journal_latest_sample(journal, run, ui);
}

void toggle_trigger_only(RecordingRun& run, Ui& ui) {
    run.triggerOnly = !run.triggerOnly;
    dim(ui, NUM_RECORD_CYCLE, run.triggerOnly);
}

void round_record_cycle_entry(Ui& ui) {
    float cycle = 0.0f;
    ui.getValue(NUM_RECORD_CYCLE, cycle);
    ui.setValue(NUM_RECORD_CYCLE, cut_to_tenths(cycle));
}

}  // namespace vx
