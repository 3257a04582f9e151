#include "record/spreadsheet_opener.h"

#include <cstdio>
#include <string>
#include <vector>

namespace vx {
namespace {

constexpr const char* kNotFoundTitle = "Excel.exe not found";
constexpr const char* kNotFoundText = "Not install excel program !!!";
constexpr const char* kCsvPattern = "*.csv";
constexpr const char* kDialogTitle = "Name of file to load for Excel";

FileSelectSettings csv_dialog(Context& ctx) {
    FileSelectSettings settings;
    settings.directory = ctx.files.dataDirectory();
    settings.defaultPattern = kCsvPattern;
    settings.patternList = kCsvPattern;
    settings.title = kDialogTitle;
    settings.loadButton = true;
    settings.restrictDirectory = false;
    settings.restrictExtension = true;
    settings.allowCancel = true;
    settings.allowNewFolder = false;
    return settings;
}

}  // namespace

int excel_open(Context& ctx, int, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    std::string program;
    std::vector<std::string> args;
    if (!ctx.launcher.findSpreadsheet(program, args)) {
        ctx.ui.MessagePopup(kNotFoundTitle, kNotFoundText);
        return 0;
    }
    std::snprintf(ctx.st.dir_name, sizeof ctx.st.dir_name, "%s", program.c_str());
    std::string chosen;
    if (ctx.ui.FileSelectPopup(csv_dialog(ctx), chosen) <= 0) return 0;
    // The path stays one argument, never text for a shell to split or run.
    args.push_back(chosen);
    if (ctx.launcher.launch(program, args) != 0) ctx.ui.MessagePopup(kNotFoundTitle, kNotFoundText);
    return 0;
}

}  // namespace vx
