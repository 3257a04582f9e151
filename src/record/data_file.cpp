#include "record/data_file.h"

#include <cstdio>
#include <cstdlib>

#include "record/csv_text.h"
#include "meter/display_texts.h"
#include "record/file_name.h"
#include "window/control_ids.h"

namespace vx {
namespace {

constexpr const char* kFileErrorTitle = "File error";

// A notice, so that a running recording goes on taking its samples.
void report(Ui& ui, const std::string& path, const std::string& reason, const std::string& keptNote) {
    std::string message = "The data file " + path + " could not be written.\n" + reason;
    if (!keptNote.empty()) message += "\n" + keptNote;
    ui.showNotice(kFileErrorTitle, message);
}

bool holds_bytes(DataFiles& files, const std::string& path, const std::string& text) {
    std::string bytes, error;
    return files.readWhole(path, bytes, error) && bytes == text;
}

void take_name(RecordingRun& run, const std::string& name) {
    std::snprintf(run.fileName, sizeof run.fileName, "%s", name.c_str());
}

SaveResult write_data_file(RecordingRun& run, DataFiles& files, Ui& ui, const SaveOptions& options) {
    int32_t largest = 0;
    for (int i = 0; i < run.sampleCount; ++i) largest = larger_sample(largest, run.samples[i]);

    const std::string dir = files.dataDirectory();
    std::string error;
    if (!files.makeDirectory(dir, error)) {
        report(ui, files.join(dir, run.fileName), "Cannot make the data directory " + dir + ": " + error,
               options.keptNote);
        return SaveResult::Failed;
    }
    const std::string text = data_file_text(run, largest);
    // An older file of the same name is never replaced: the new one gets a
    // number. The check only skips names known to be taken; the write itself
    // refuses a name taken since.
    const std::string given = run.fileName;
    std::string name = given, path;
    SaveResult result = SaveResult::Failed;
    for (int number = 2;; name = numbered_name(given, number++)) {
        path = files.join(dir, name);
        if (files.exists(path)) {
            if (!options.sameBytesAreThisFile || !holds_bytes(files, path, text)) continue;
            result = SaveResult::AlreadyThere;
            break;
        }
        const WriteResult written = files.writeWhole(path, text, error);
        if (written == WriteResult::NameTaken) continue;
        result = written == WriteResult::Written ? SaveResult::Written : SaveResult::Failed;
        break;
    }
    if (result == SaveResult::Failed) report(ui, path, error, options.keptNote);
    else take_name(run, name);
    return result;
}

// The tick stays off for as long as `step` runs, and comes back only if it
// was on: a write on closing or after a link failure must not wake it.
template <typename Step>
auto with_tick_off(Ui& ui, Step step) {
    int timerWasOn = 0;
    ui.getAttribute(TICK_TIMER, ATTR_ENABLED, timerWasOn);
    ui.setAttribute(TICK_TIMER, ATTR_ENABLED, 0);
    const auto result = step();
    if (timerWasOn) ui.setAttribute(TICK_TIMER, ATTR_ENABLED, 1);
    return result;
}

}  // namespace

int32_t larger_sample(int32_t largest, int32_t sample) {
    long long v = sample;
    long long magnitude = std::llabs(v);
    if ((magnitude >= 500000 && magnitude <= 600000) || magnitude >= 1500000) return largest;
    if (magnitude >= 1000000) {
        magnitude -= 1000000;
        v += v > 0 ? -1000000 : 1000000;
    }
    return std::llabs(static_cast<long long>(largest)) < magnitude ? static_cast<int32_t>(v) : largest;
}

SaveResult save_data_file(RecordingRun& run, DataFiles& files, Ui& ui, const SaveOptions& options) {
    const SaveResult result = with_tick_off(ui, [&] { return write_data_file(run, files, ui, options); });
    // The box names a file only once it is written.
    ui.setValue(DISPLAY_FILE_NAME, result == SaveResult::Failed ? kClearedText : std::string_view(run.fileName));
    return result;
}

void show_file_error(Ui& ui, std::string_view message) { ui.showNotice(kFileErrorTitle, message); }

}  // namespace vx
