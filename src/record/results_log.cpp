/*
 * Header and line use the same field list, so a log's columns match.
 */
#include "record/results_log.h"

namespace vx {

std::string results_log_text(const ResultRecord& record, bool newFile) {
    const std::string line = csv_line(record, record_fields());
    return newFile ? csv_header(record_fields()) + line : line;
}

}  // namespace vx
