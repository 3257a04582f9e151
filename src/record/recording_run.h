#pragma once
// A recording run's files: beginning a run and a file, storing a sample, and
// writing the current file with its journal.
#include <string>

#include "record/clock.h"
#include "record/data_file.h"
#include "record/data_files.h"
#include "record/recording_state.h"
#include "record/run_journal.h"

namespace vx {

// Begins the first file and counts from zero.
void begin_run(RecordingRun& run, const RunSettings& settings, Clock& clock, DataFiles& files);

// Begins the next file of the run: R for the first, C for a continuation. A
// name that a data file or a journal in the data folder already has is not
// taken: the file is begun as the next "_N", which its write then keeps.
void begin_file(RecordingRun& run, char letter, Clock& clock, DataFiles& files);

// Writes the current file; its journal goes once the data file is safe. A
// failed write says where the samples are kept, and leaves the journal open.
SaveOutcome save_current_file(RecordingRun& run, RunJournal& journal, DataFiles& files);

// Appends one encoded sample to the current file and journals it. The file's
// first sample begins its journal: run.file is set by then. Returns the
// journal's "File error" text when it could not be written.
std::string append_sample(RecordingRun& run, int32_t sample, RunJournal& journal, DataFiles& files);

}  // namespace vx
