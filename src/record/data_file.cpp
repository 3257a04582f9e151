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

bool holds_bytes(DataFiles& files, const std::string& path, const std::string& text) {
    std::string bytes, error;
    return files.readWhole(path, bytes, error) && bytes == text;
}

void take_name(RecordingRun& run, const std::string& name) {
    std::snprintf(run.fileName, sizeof run.fileName, "%s", name.c_str());
}

}  // namespace

SaveOutcome save_data_file(RecordingRun& run, DataFiles& files, const SaveOptions& options) {
    SaveOutcome outcome;
    const std::string dir = files.dataDirectory();
    std::string error;
    if (!files.makeDirectory(dir, error)) {
        outcome.path = files.join(dir, run.fileName);
        outcome.problem = problem_text(outcome.path, "Cannot make the data directory " + dir + ": " + error,
                                       options.keptNote);
        return outcome;
    }
    const std::string text =
        data_file_text(run.file, run.fileStart, std::span<const int32_t>(run.samples, run.sampleCount));
    // An older file of the same name is never replaced: the new one gets a
    // number. The check only skips names known to be taken; the write itself
    // refuses a name taken since.
    const std::string given = run.fileName;
    std::string name = given;
    for (int number = 2;; name = numbered_name(given, number++)) {
        outcome.path = files.join(dir, name);
        if (files.exists(outcome.path)) {
            if (!options.sameBytesAreThisFile || !holds_bytes(files, outcome.path, text)) continue;
            outcome.result = SaveResult::AlreadyThere;
            break;
        }
        const WriteResult written = files.writeWhole(outcome.path, text, error);
        if (written == WriteResult::NameTaken) continue;
        outcome.result = written == WriteResult::Written ? SaveResult::Written : SaveResult::Failed;
        break;
    }
    if (outcome.result == SaveResult::Failed) outcome.problem = problem_text(outcome.path, error, options.keptNote);
    else take_name(run, name);
    return outcome;
}

}  // namespace vx
