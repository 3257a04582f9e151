#pragma once
#include <string>
#include <string_view>

#include "record/data_files.h"
#include "record/recording_state.h"

namespace vx {

enum class SaveResult { Written, Failed };

struct SaveOptions {
    // Said after the reason when the write fails: where the samples are kept.
    std::string keptNote;
};

struct SaveOutcome {
    SaveResult result = SaveResult::Failed;
    std::string path;     // of the file written, or of the one that could not be
    std::string name;     // without its folder, "_N" and all
    std::string problem;  // the "File error" text of a failed write; empty otherwise
};

inline constexpr const char* kFileErrorTitle = "File error";

// Writes `text` as `name` into `dir`, made when missing, never over another
// file: a taken name moves on to the next "_N".
SaveOutcome write_numbered(DataFiles& files, const std::string& dir, const std::string& name, std::string_view text,
                           const SaveOptions& options = {});

// Writes the run's current file into the data directory, never over another
// file; the run's file name follows a taken name to its "_N".
SaveOutcome save_data_file(RecordingRun& run, DataFiles& files, const SaveOptions& options = {});

// The bytes of the run's current file.
std::string data_file_bytes(const RecordingRun& run);

}  // namespace vx
