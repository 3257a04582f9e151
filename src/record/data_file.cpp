/*
 * Writes a run's text to a file that replaces no other, and tells the caller how it went.
 * save_data_file builds the bytes from the run, write_numbered finds a free name and writes, and
 * on success the name used goes back into the run. A failure comes back in the SaveOutcome with
 * its message ready to show.
 */
#include "record/data_file.h"

#include <cstdio>
#include <span>

#include "record/csv_text.h"
#include "record/file_name.h"

namespace vx {
namespace {

std::string problem_text(const std::string& path, const std::string& reason, const std::string& keptNote) {
    std::string message = "The data file " + path + " could not be written.\n" + reason;
    if (!keptNote.empty()) message += "\n" + keptNote;
    return message;
}

}  // namespace

std::string data_file_bytes(const RecordingRun& run) {
    return data_file_text(run.file, run.fileStart, std::span<const int32_t>(run.samples, run.sampleCount));
}

SaveOutcome write_numbered(DataFiles& files, const std::string& dir, const std::string& name, std::string_view text,
                           const SaveOptions& options) {
    SaveOutcome outcome;
    std::string error;
    if (!files.makeDirectory(dir, error)) {
        outcome.path = files.join(dir, name);
        const std::string what = dir == files.dataDirectory() ? "Cannot make the data directory " : "Cannot make the folder ";
        outcome.problem = problem_text(outcome.path, what + dir + ": " + error, options.keptNote);
        // The result is still Failed here, as SaveOutcome starts out that way.
        return outcome;
    }
    // An older file of the same name is never replaced: the new one gets a
    // number. The check only skips names known to be taken; the write itself
    // refuses a name taken since.
    outcome.name = name;
    // Both continues pass through the step that numbers the name first given, with 2, then 3 and
    // so on. A failure other than a taken name ends the loop, so it is not repeated under new
    // numbers.
    for (int number = 2;; outcome.name = numbered_name(name, number++)) {
        outcome.path = files.join(dir, outcome.name);
        if (files.exists(outcome.path)) continue;
        const WriteResult written = files.writeWhole(outcome.path, text, error);
        if (written == WriteResult::NameTaken) continue;
        outcome.result = written == WriteResult::Written ? SaveResult::Written : SaveResult::Failed;
        break;
    }
    if (outcome.result == SaveResult::Failed) outcome.problem = problem_text(outcome.path, error, options.keptNote);
    return outcome;
}

SaveOutcome save_data_file(RecordingRun& run, DataFiles& files, const SaveOptions& options) {
    SaveOutcome outcome = write_numbered(files, files.dataDirectory(), run.fileName, data_file_bytes(run), options);
    // After a failure the run keeps its name, so a later save starts from the same one.
    if (outcome.result == SaveResult::Written)
        std::snprintf(run.fileName, sizeof run.fileName, "%s", outcome.name.c_str());
    return outcome;
}

}  // namespace vx
