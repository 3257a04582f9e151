#include "record/results_log.h"

namespace vx {

std::string results_log_text(const CaptureRecord& record, bool newFile) {
    const std::string line = csv_line(record, results_log_fields());
    return newFile ? csv_header(results_log_fields()) + line : line;
}

}  // namespace vx
