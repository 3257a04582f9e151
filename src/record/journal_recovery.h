#pragma once
#include "record/data_files.h"
#include "window/ui.h"

namespace vx {

// At the start of a session, before any run: the journals of runs that did
// not end become their data files, named and written as the runs would have
// written them, and a popup names them; what interrupted writes left is
// removed. A journal is removed only once its data file is safe, and one
// whose header cannot be read is left in place.
void recover_left_runs(DataFiles& files, Ui& ui);

}  // namespace vx
