#pragma once
// A capture's record as the session makes one outside a run: the reading
// judged in its own mode by the judgment given.
#include "judge/judgment.h"
#include "meter/shown_reading.h"
#include "record/result_record.h"

namespace vx::test {

inline ResultRecord judged_record(const ShownReading& reading, const Judgment& judgment) {
    ResultRecord record;
    set_judgment(record, judgment);
    set_reading(record, reading, pole_of(reading),
                judge_value(reading.counts, reading.overRange, reading.mode, judgment));
    return record;
}

}  // namespace vx::test
