#pragma once
#include "record/data_files.h"
#include "window/launcher.h"
#include "window/ui.h"

namespace vx {

// Asks for a data file and opens it in the spreadsheet program.
void open_in_spreadsheet(Ui& ui, DataFiles& files, Launcher& launcher);

}  // namespace vx
