#pragma once
// A capture as the statistics see it: its record and the lot it was taken
// in. A lot is started by a run or by the user; starting a lot again under
// the same name still starts another one, hence its number.
#include <string>

#include "record/result_record.h"

namespace vx {

struct LotCapture {
    ResultRecord record;
    std::string lot;     // as the user named it; may be empty
    int lotNumber = 1;   // lots started so far when the capture was taken
};

// The quantity the capture was judged on, in mT: the magnitude when judged by
// magnitude, else the signed value. Meaningless over range.
double judged_quantity(const ResultRecord& record);

}  // namespace vx
