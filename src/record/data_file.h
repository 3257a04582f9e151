#pragma once
#include <string>

#include "record/data_files.h"
#include "record/recording_state.h"

namespace vx {

enum class SaveResult { Written, AlreadyThere, Failed };

struct SaveOptions {
    // Said after the reason when the write fails: where the samples are kept.
    std::string keptNote;
    // A file that holds the very same bytes is this one, written before the
    // program ended: nothing is written again (AlreadyThere).
    bool sameBytesAreThisFile = false;
};

struct SaveOutcome {
    SaveResult result = SaveResult::Failed;
    std::string path;     // of the file written, or of the one that could not be
    std::string problem;  // the "File error" text of a failed write; empty otherwise
};

inline constexpr const char* kFileErrorTitle = "File error";

// Writes the run's current file into the data directory, never over another
// file: a taken name moves on to the next "_N", and the run's file name with it.
SaveOutcome save_data_file(RecordingRun& run, DataFiles& files, const SaveOptions& options = {});

}  // namespace vx
