/*
 * Takes the sign off only for judgment by magnitude, where -30 and 30 mT count alike.
 */
#include "quality/lot_capture.h"

#include <cmath>

namespace vx {

double judged_quantity(const ResultRecord& record) {
    const double value = millitesla(record.reading);
    return record.judgment == JudgmentKind::Magnitude ? std::fabs(value) : value;
}

}  // namespace vx
