#include "window/spreadsheet_opener.h"

#include <string>
#include <vector>

namespace vx {
namespace {

constexpr const char* kNotFoundTitle = "No spreadsheet program found";
// The programs the launcher tries, in its order.
constexpr const char* kNotFoundText =
    "No program to open the data file was found: the desktop names no default application for text/csv, "
    "and none of libreoffice --calc, localc and gnumeric is installed.";
constexpr const char* kNotStartedTitle = "Spreadsheet program not started";
constexpr const char* kCsvPattern = "*.csv";
constexpr const char* kDialogTitle = "Open a data file in the spreadsheet program";

FileSelectSettings csv_dialog(DataFiles& files) {
    FileSelectSettings settings;
    settings.directory = files.dataDirectory();
    settings.pattern = kCsvPattern;
    settings.title = kDialogTitle;
    return settings;
}

}  // namespace

void open_in_spreadsheet(Ui& ui, DataFiles& files, Launcher& launcher) {
    std::string program;
    std::vector<std::string> args;
    if (!launcher.findSpreadsheet(program, args)) {
        ui.showMessage(kNotFoundTitle, kNotFoundText);
        return;
    }
    std::string chosen;
    if (ui.chooseFile(csv_dialog(files), chosen) <= 0) return;
    // The path stays one argument, never text for a shell to split or run.
    args.push_back(chosen);
    if (std::string error; !launcher.launch(program, args, error))
        ui.showMessage(kNotStartedTitle, "The spreadsheet program " + program + " could not be started.\n" + error);
}

}  // namespace vx
