#pragma once
#include "platform/data_files.h"
#include "platform/launcher.h"
#include "platform/ui.h"

namespace vx {

// Asks for a data file and opens it in the spreadsheet program.
void open_in_spreadsheet(Ui& ui, DataFiles& files, Launcher& launcher);

}  // namespace vx
