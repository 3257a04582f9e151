#pragma once
#include <string>
#include <vector>

#include "record/clock.h"
#include "record/data_files.h"

namespace vx {

// At the start of a session, before any run: the journals of runs that did
// not end become their data files, named and written as the runs would have
// written them, and the report names them; what interrupted writes left is
// removed. A journal is removed only once its data file is safe, and one
// whose header cannot be read is left in place.
struct RecoveredFile {
    std::string path, name;  // the name without its folder, "_N" and all
    int samples = 0;
    uint8_t mode = 0;
    LocalTime start;  // when the run began the file
};
struct RecoveryReport {
    std::string title;  // empty: nothing to tell
    std::string text;
    std::vector<std::string> fileErrors;  // the "File error" text of each data file that could not be written
    std::vector<RecoveredFile> saved;
};
RecoveryReport recover_left_runs(DataFiles& files);

}  // namespace vx
