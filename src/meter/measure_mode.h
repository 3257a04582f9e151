#pragma once
// Measuring modes as the status byte carries them, and what each one means
// for readings, poles and judgment limits: one row per mode, read by the
// core and by every front end. AC reports its range by the reading frames,
// hence two AC modes.
#include <cstdint>
#include <string_view>

namespace vx {

inline constexpr uint8_t MODE_DC_X1 = 0;
inline constexpr uint8_t MODE_DC_X10 = 1;
inline constexpr uint8_t MODE_AC_X1 = 2;
inline constexpr uint8_t MODE_AC_X10 = 3;

// What the judgment limits take in a mode: their range in mT and the digits
// after the point, which are also the step an entry is cut to.
struct LimitRange {
    double minimum;
    double maximum;
    int digits;

    bool operator==(const LimitRange&) const = default;
};

// How a change to the mode treats the limits and the choice of polarity.
enum class LimitRule : uint8_t {
    SetsRange,        // the mode's range; the polarity choice stays
    ForcesMagnitude,  // the mode's range, judged by magnitude
    KeepsEverything,  // nothing changes but the maximum's step
};

struct ModeRules {
    std::string_view panelName;  // as the meter's panel names it
    std::string_view fileName;   // as a data file's "Mode:" line names it
    int countsPerMillitesla;     // readings of the mode are counts of 1/this mT
    int decimals;                // digits after the point of a reading
    bool hasPole;                // DC readings are signed; AC ones are magnitudes
    LimitRule limitRule;
    LimitRange signedLimits;     // the range when the signed value is judged
    double limitNudge;           // keeps a single-precision limit on its step
    double limitClamp;           // an entered limit is held within ±this; 0: none
};

// The row of a mode; any other value is read as AC x10's, as the meter has no other.
const ModeRules& mode_rules(uint8_t mode);

inline bool is_ac_mode(uint8_t mode) { return !mode_rules(mode).hasPole; }
inline std::string_view mode_name(uint8_t mode) { return mode_rules(mode).panelName; }

// Modes whose samples a file shows alike: the two ranges of AC are one.
inline bool same_file_mode(uint8_t a, uint8_t b) { return a == b || (is_ac_mode(a) && is_ac_mode(b)); }

// The range of the limits a mode sets; `byPolarity` false: magnitudes from 0.
LimitRange limit_range(uint8_t mode, bool byPolarity);

}  // namespace vx
