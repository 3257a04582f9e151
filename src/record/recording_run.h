#pragma once
// Starting and ending a recording run, and the change to a continuation file.
#include "record/clock.h"
#include "record/data_files.h"
#include "window/ui.h"
#include "record/recording_state.h"
#include "record/run_journal.h"

namespace vx {

// Locks the controls, begins the first file and counts from zero.
void begin_run(RecordingRun& run, const RunSettings& settings, Clock& clock, Ui& ui);

// Ends the run, with its file written when it holds samples, and gives the
// controls back. True when the meter's automatic power-off is to be switched
// on again.
bool finish_run(RecordingRun& run, RunJournal& journal, DataFiles& files, Ui& ui);

// The current file is written and the run goes on in a continuation file.
void continue_in_next_file(RecordingRun& run, RunJournal& journal, DataFiles& files, Clock& clock, Ui& ui);

// Appends one sample to the current file, shows the new count and journals
// it. The file's first sample begins its journal: run.file is set by then.
void append_sample(RecordingRun& run, int32_t sample, RunJournal& journal, DataFiles& files, Ui& ui);

// "Trig Only" pressed: the record cycle field follows the kind of run.
void toggle_trigger_only(RecordingRun& run, Ui& ui);

// The record cycle field entered: cut to whole tenths of a second.
void round_record_cycle_entry(Ui& ui);

}  // namespace vx
