#include "meter/measure_mode.h"

namespace vx {
namespace {

// DC x1 counts are 0.1 mT; the other modes count 0.01 mT, AC x1 readings scaled by ten.
constexpr ModeRules kModes[] = {
    {"DC x1", "DCx1", 10, 1, true, LimitRule::SetsRange, {-3000.0, 3000.0, 1}, 0.0001, 0.0},
    {"DC x10", "DCx10", 100, 2, true, LimitRule::SetsRange, {-300.0, 300.0, 2}, 0.00001, 300.0},
    {"AC", "AC-Auto", 100, 2, false, LimitRule::KeepsEverything, {0.0, 1500.0, 2}, 0.0001, 0.0},
    {"AC", "AC-Auto", 100, 2, false, LimitRule::ForcesMagnitude, {0.0, 1500.0, 2}, 0.0001, 0.0},
};

}  // namespace

const ModeRules& mode_rules(uint8_t mode) { return kModes[mode < MODE_AC_X10 ? mode : MODE_AC_X10]; }

LimitRange limit_range(uint8_t mode, bool byPolarity) {
    LimitRange range = mode_rules(mode).signedLimits;
    if (!byPolarity && range.minimum < 0.0) range.minimum = 0.0;
    return range;
}

}  // namespace vx
