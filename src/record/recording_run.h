#pragma once
// Starting and ending a recording run, and the change to a continuation file.
#include "platform/clock.h"
#include "platform/data_files.h"
#include "platform/ui.h"
#include "record/csv_text.h"
#include "record/recording_state.h"

namespace vx {

// Locks the controls, begins the first file and counts from zero.
void begin_run(RecordingRun& run, const RunSettings& settings, Clock& clock, Ui& ui);

// Ends the run, with its file written when `save` and it holds samples, and
// gives the controls back. True when the meter's automatic power-off is to be
// switched on again.
bool finish_run(RecordingRun& run, bool save, const FileSettings& file, DataFiles& files, Ui& ui);

// A full file is written and the run goes on in a continuation file.
void continue_in_next_file(RecordingRun& run, const FileSettings& file, DataFiles& files, Clock& clock, Ui& ui);

// Appends one sample to the current file and shows the new count.
void append_sample(RecordingRun& run, int32_t sample, Ui& ui);

// "Trig Only" pressed: the record cycle field follows the kind of run.
void toggle_trigger_only(RecordingRun& run, Ui& ui);

// The record cycle field entered: cut to whole tenths of a second.
void round_record_cycle_entry(Ui& ui);

}  // namespace vx
