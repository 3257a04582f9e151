#pragma once
// The journal of a run's current file: every stored sample goes to it at
// once, so that a run which never ends still leaves its samples behind.
#include <cstdint>
#include <memory>
#include <string>

#include "record/data_files.h"
#include "record/journal_file.h"
#include "record/recording_state.h"

namespace vx {

struct RunJournal {
    std::unique_ptr<JournalFile> file;  // of the current file; null before its first sample
    // Samples from `kept` on could not be written: they are in memory, and go
    // to the journal once it can be written again.
    bool behind = false;
    bool toldBehind = false;
    uint16_t kept = 0;  // samples of the current file in the journal
    bool unsynced = false;
    uint8_t ticksSinceSync = 0;
};

// Each step returns the "File error" text when the journal could not be
// written (once, until it is written again; the run goes on in memory), else nothing.

// The current file's first sample is stored: its journal begins with what
// the data file's header needs.
std::string begin_journal(RunJournal& journal, const RecordingRun& run, DataFiles& files);
// The run's latest sample: one small write, no waiting for the disk.
std::string journal_latest_sample(RunJournal& journal, const RecordingRun& run);
// Every tick: once a second, the samples the journal missed go in, from the
// first missing one, and what was written goes to the disk.
std::string journal_sync_step(RunJournal& journal, const RecordingRun& run, DataFiles& files);
// The current file goes on in a next one: its data file is a continuation.
std::string journal_continuation(RunJournal& journal, const RecordingRun& run, DataFiles& files);
// For the notice of a failed write: where the samples are kept.
std::string journal_kept_note(const RunJournal& journal, const RecordingRun& run);
// The journal's samples are safe in the file at `path`: it says so, on the
// disk, and goes. False when it could not be removed.
bool settle_journal(JournalFile& journal, const std::string& path);

}  // namespace vx
