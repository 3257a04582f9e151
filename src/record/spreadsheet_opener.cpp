/*
 * Finds the spreadsheet program, lets the user choose a CSV file and launches the program with it.
 * The program is looked for first, so that nobody is asked to choose a file that nothing can open.
 */
#include "record/spreadsheet_opener.h"

#include <string>
#include <vector>

namespace vx {
namespace {

constexpr const char* kNotFoundTitle = "Excel.exe not found";
constexpr const char* kNotFoundText = "Not install excel program !!!";
constexpr const char* kCsvPattern = "*.csv";
constexpr const char* kDialogTitle = "Name of file to load for Excel";

FileSelectSettings csv_dialog(DataFiles& files) {
    FileSelectSettings settings;
    settings.directory = files.dataDirectory();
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

void open_in_spreadsheet(Ui& ui, DataFiles& files, Launcher& launcher) {
    std::string program;
    std::vector<std::string> args;
    if (!launcher.findSpreadsheet(program, args)) {
        ui.showMessage(kNotFoundTitle, kNotFoundText);
        return;
    }
    std::string chosen;
    // Zero or less means that no file was chosen, and nothing is shown for it.
    if (ui.chooseFile(csv_dialog(files), chosen) <= 0) return;
    // The path stays one argument, never text for a shell to split or run.
    args.push_back(chosen);
    // The search may already have put arguments in args, so the file goes last. A failed launch
    // gives the same message as a program not found.
    if (launcher.launch(program, args) != 0) ui.showMessage(kNotFoundTitle, kNotFoundText);
}

}  // namespace vx
