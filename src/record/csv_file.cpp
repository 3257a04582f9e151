/*
 * Turns the samples held in the monitor state into a data file on disk. File_save switches the
 * timer off and hands over to write_data_file, which works out the largest value, makes the
 * directory, finds a free name, builds the text and writes it in one call. The largest value,
 * directory, file name and full path go back into the shared state along the way. A directory that
 * cannot be made or a write that fails ends in a message popup.
 */
#include "record/csv_file.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "record/csv_text.h"
#include "record/file_name.h"
#include "window/control_ids.h"

namespace vx {
namespace {

constexpr const char* kFileErrorTitle = "File error";

void copy_text(char (&buffer)[260], const std::string& text) {
    std::snprintf(buffer, sizeof buffer, "%s", text.c_str());
}

CsvSettings read_settings(Context& ctx) {
    CsvSettings s;
    int judge = 0;
    ctx.ui.GetCtrlVal(NUM_recTIME, s.recordCycle);
    ctx.ui.GetCtrlVal(CHECK_JUDGE, judge);
    ctx.ui.GetCtrlVal(NUM_MIN, s.minimum);
    ctx.ui.GetCtrlVal(NUM_MAX, s.maximum);
    s.judge = judge != 0;
    return s;
}

void report(Context& ctx, const std::string& path, const std::string& reason) {
    ctx.ui.MessagePopup(kFileErrorTitle, "The data file " + path + " was not saved safely.\n" + reason);
}

// An older file of the same name is never replaced: the new one gets a number.
std::string free_path(Context& ctx, const std::string& dir) {
    auto& st = ctx.st;
    const std::string given = st.file_name;
    std::string name = given;
    std::string path = ctx.files.join(dir, name);
    // Each try numbers the name first given, not the last one tried, so the numbers do not pile up
    // in the name.
    for (int number = 2; ctx.files.exists(path); ++number) {
        name = numbered_name(given, number);
        path = ctx.files.join(dir, name);
    }
    // State and panel change together, so the name shown is that of the file about to be written.
    if (name != given) {
        copy_text(st.file_name, name);
        ctx.ui.SetCtrlVal(TEXTMSG_FNAME, std::string_view(name));
    }
    return path;
}

void write_data_file(Context& ctx) {
    auto& st = ctx.st;
    // Counted afresh from the whole buffer, so a value left from earlier samples cannot stay.
    st.max_value = 0;
    for (int i = 0; i < st.data_count; ++i) Max_value_update(st, st.data_buf[i]);

    const std::string dir = ctx.files.dataDirectory();
    copy_text(st.dir_name, dir);
    std::string error;
    if (!ctx.files.makeDirectory(dir, error)) {
        report(ctx, ctx.files.join(dir, st.file_name), "Cannot make the data directory " + dir + ": " + error);
        return;
    }
    const std::string path = free_path(ctx, dir);
    copy_text(st.ofile_name, path);
    const std::string text = csv_text(st, read_settings(ctx));
    if (!ctx.files.writeWhole(path, text, error)) report(ctx, path, error);
}

}  // namespace

// Keeps the signed sample of largest magnitude, without its 1000000 mark: 1000123 counts as 123
// and -1000123 as -123. Magnitudes from 500000 to 600000, and from 1500000 on, are skipped. On a
// tie the earlier sample stays.
void Max_value_update(MonitorState& st, int32_t sample) {
    long long v = sample;
    long long magnitude = std::llabs(v);
    if ((magnitude >= 500000 && magnitude <= 600000) || magnitude >= 1500000) return;
    if (magnitude >= 1000000) {
        magnitude -= 1000000;
        v += v > 0 ? -1000000 : 1000000;
    }
    if (std::llabs(static_cast<long long>(st.max_value)) < magnitude) st.max_value = static_cast<int32_t>(v);
}

void File_save(Context& ctx) {
    // The tick stays off for the whole write, and comes back only if it was on:
    // a write on closing or after a link failure must not wake it.
    int timerWasOn = 0;
    ctx.ui.GetCtrlAttribute(TIMER, ATTR_ENABLED, timerWasOn);
    ctx.ui.SetCtrlAttribute(TIMER, ATTR_ENABLED, 0);
    write_data_file(ctx);
    if (timerWasOn) ctx.ui.SetCtrlAttribute(TIMER, ATTR_ENABLED, 1);
}

}  // namespace vx
