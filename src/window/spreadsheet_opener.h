#pragma once
#include <string>

#include "record/data_files.h"
#include "window/data_viewer.h"
#include "window/launcher.h"
#include "window/ui.h"

namespace vx {

// Why a data file did not open in the spreadsheet program: a title and a text.
struct SpreadsheetFailure {
    std::string title;
    std::string text;
};

// Starts the spreadsheet program on `path`; false and what to tell the user when it cannot.
bool start_spreadsheet(Launcher& launcher, const std::string& path, SpreadsheetFailure& failure);

// Asks for a data file and opens it in the spreadsheet program.
void open_in_spreadsheet(Ui& ui, DataFiles& files, Launcher& launcher);

// Asks for a data file and shows it in the viewer, which offers the
// spreadsheet program in turn.
void open_in_viewer(Ui& ui, DataFiles& files, DataViewer& viewer);

}  // namespace vx
