#include "record/data_file.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "meter/display_texts.h"
#include "record/file_name.h"
#include "window/control_ids.h"

namespace vx {
namespace {

constexpr const char* kFileErrorTitle = "File error";

void report(Ui& ui, const std::string& path, const std::string& reason) {
    ui.showMessage(kFileErrorTitle, "The data file " + path + " was not saved safely.\n" + reason);
}

// An older file of the same name is never replaced: the new one gets a number.
std::string free_name(const std::string& given, DataFiles& files, const std::string& dir) {
    std::string name = given;
    for (int number = 2; files.exists(files.join(dir, name)); ++number) name = numbered_name(given, number);
    return name;
}

// True when the file is in place; run.fileName then names it.
bool write_data_file(RecordingRun& run, const FileSettings& file, DataFiles& files, Ui& ui) {
    int32_t largest = 0;
    for (int i = 0; i < run.sampleCount; ++i) largest = larger_sample(largest, run.samples[i]);

    const std::string dir = files.dataDirectory();
    std::string error;
    if (!files.makeDirectory(dir, error)) {
        report(ui, files.join(dir, run.fileName), "Cannot make the data directory " + dir + ": " + error);
        return false;
    }
    const std::string name = free_name(run.fileName, files, dir);
    const std::string path = files.join(dir, name);
    if (!files.writeWhole(path, data_file_text(run, file, largest), error)) {
        report(ui, path, error);
        return false;
    }
    std::snprintf(run.fileName, sizeof run.fileName, "%s", name.c_str());
    return true;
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

void save_data_file(RecordingRun& run, const FileSettings& file, DataFiles& files, Ui& ui) {
    // The tick stays off for the whole write, and comes back only if it was on:
    // a write on closing or after a link failure must not wake it.
    int timerWasOn = 0;
    ui.getAttribute(TICK_TIMER, ATTR_ENABLED, timerWasOn);
    ui.setAttribute(TICK_TIMER, ATTR_ENABLED, 0);
    // The box names a file only once it is written.
    const bool written = write_data_file(run, file, files, ui);
    ui.setValue(DISPLAY_FILE_NAME, written ? std::string_view(run.fileName) : kClearedText);
    if (timerWasOn) ui.setAttribute(TICK_TIMER, ATTR_ENABLED, 1);
}

}  // namespace vx
