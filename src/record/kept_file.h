#pragma once
// A data file that could not be written into the data folder: its bytes and
// the journal that still holds its samples, until it is written elsewhere or
// the user lets it go.
#include <memory>
#include <string>

#include "record/journal_file.h"

namespace vx {

struct KeptFile {
    std::string name;   // as the run named it
    std::string bytes;  // the whole data file
    int samples = 0;
    std::string run;     // the id of the run it belongs to
    int fileNumber = 0;  // in that run
    uint8_t mode = 0;
    std::unique_ptr<JournalFile> journal;  // null when it could not be written
};

}  // namespace vx
