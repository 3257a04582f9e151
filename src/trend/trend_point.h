#pragma once
// One reading of the trend, as the user saw it.
#include <cstdint>
#include <string_view>

#include "judge/verdict.h"
#include "meter/measure_mode.h"

namespace vx {

struct TrendPoint {
    int64_t steadyMs = 0;  // since the trend started; never goes back
    int64_t wallMs = 0;    // since the Unix epoch, for the export's clock time
    double value = 0.0;    // mT as shown: polarity as sign in DC, AC magnitudes positive
    uint8_t mode = MODE_DC_X1;
    bool overRange = false;
    bool meterError = false;  // no reading: the meter in error, off or loading
    bool capture = false;  // a trigger capture
    Verdict verdict = Verdict::None;

    // Over range or a meter error: there is no value to draw or count.
    bool isGap() const { return overRange || meterError; }
};

// Both AC ranges read as one mode to the user.
inline uint8_t shown_mode(uint8_t mode) { return is_ac_mode(mode) ? MODE_AC_X1 : mode; }

inline std::string_view verdict_name(Verdict verdict) {
    switch (verdict) {
        case Verdict::Ok: return "OK";
        case Verdict::Ng: return "NG";
        case Verdict::None: break;
    }
    return "";
}

}  // namespace vx
