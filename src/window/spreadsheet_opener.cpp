/*
 * Lets the user pick a data file and opens it in an external spreadsheet program or in the viewer.
 * open_in_spreadsheet first makes sure that a program can be found, then asks for the file and
 * passes it to start_spreadsheet, which looks the program up again, adds the path and launches it.
 * A failure comes back as a title and a text, which open_in_spreadsheet shows as a message.
 */
#include "window/spreadsheet_opener.h"

#include <string>
#include <vector>

#include "record/file_name.h"

namespace vx {
namespace {

constexpr const char* kNotFoundTitle = "No spreadsheet program found";
// The programs the launcher tries, in its order.
constexpr const char* kNotFoundText =
    "No program to open the data file was found: the desktop names no default application for text/csv, "
    "and none of libreoffice --calc, localc and gnumeric is installed.";
constexpr const char* kNotStartedTitle = "Spreadsheet program not started";
constexpr const char* kSpreadsheetDialogTitle = "Open a data file in the spreadsheet program";
constexpr const char* kViewerDialogTitle = "Open a data file";

// Shared by both dialogs; fileName stays empty, since it is a save dialog's suggestion.
FileSelectSettings data_file_dialog(DataFiles& files, const char* title) {
    FileSelectSettings settings;
    settings.directory = files.dataDirectory();
    settings.pattern = kDataFilePattern;
    settings.title = title;
    return settings;
}

}  // namespace

bool start_spreadsheet(Launcher& launcher, const std::string& path, SpreadsheetFailure& failure) {
    std::string program;
    // Receives the program's leading arguments, such as --calc; the path goes in after them.
    std::vector<std::string> args;
    if (!launcher.findSpreadsheet(program, args)) {
        failure = {kNotFoundTitle, kNotFoundText};
        return false;
    }
    // The path stays one argument, never text for a shell to split or run.
    args.push_back(path);
    if (std::string error; !launcher.launch(program, args, error)) {
        failure = {kNotStartedTitle, "The spreadsheet program " + program + " could not be started.\n" + error};
        return false;
    }
    // On success `failure` is left as the caller passed it.
    return true;
}

void open_in_spreadsheet(Ui& ui, DataFiles& files, Launcher& launcher) {
    std::string program;
    std::vector<std::string> leading;
    // Said before the dialog: no file need be chosen for nothing.
    if (!launcher.findSpreadsheet(program, leading)) {
        ui.showMessage(kNotFoundTitle, kNotFoundText);
        return;
    }
    std::string chosen;
    // Cancelling (0) and a dialog that failed (below 0) both end here without a message.
    if (ui.chooseFile(data_file_dialog(files, kSpreadsheetDialogTitle), chosen) <= 0) return;
    if (SpreadsheetFailure failure; !start_spreadsheet(launcher, chosen, failure))
        ui.showMessage(failure.title, failure.text);
}

void open_in_viewer(Ui& ui, DataFiles& files, DataViewer& viewer) {
    std::string chosen;
    if (ui.chooseFile(data_file_dialog(files, kViewerDialogTitle), chosen) > 0) viewer.viewDataFile(chosen);
}

}  // namespace vx
