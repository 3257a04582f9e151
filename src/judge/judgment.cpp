#include "judge/judgment.h"

#include <algorithm>
#include <cmath>

namespace vx {
namespace {

// The widest range "+(N),-(S)" and "None" give, whatever the mode.
constexpr double kOptionMaximum = 3000.0;

float within(const LimitRange& range, double value) {
    return static_cast<float>(std::clamp(value, range.minimum, range.maximum));
}

void set_range(Judgment& judgment, const LimitRange& range) {
    judgment.range = range;
    judgment.minimum = within(range, judgment.minimum);
    judgment.maximum = within(range, judgment.maximum);
}

void to_magnitudes(Judgment& judgment) {
    judgment.minimum = within(judgment.range, std::fabs(judgment.minimum));
    judgment.maximum = within(judgment.range, std::fabs(judgment.maximum));
}

// Cuts v toward zero to the limit step of the mode. The nudge keeps a value
// whose single-precision form lies just below a step on that step.
float limit_step(float v, uint8_t mode) {
    const ModeRules& rules = mode_rules(mode);
    if (v > 0) v = static_cast<float>(v + rules.limitNudge);
    else if (v < 0) v = static_cast<float>(v - rules.limitNudge);
    const auto k = static_cast<int>(v * static_cast<float>(rules.countsPerMillitesla));
    v = static_cast<float>(k / static_cast<double>(rules.countsPerMillitesla));
    if (rules.limitClamp > 0.0) {
        if (v > rules.limitClamp) v = static_cast<float>(rules.limitClamp);
        else if (v < -rules.limitClamp) v = static_cast<float>(-rules.limitClamp);
    }
    return v;
}

// The adjustment of one limit; the other is read as it stands.
void adjust(Judgment& judgment, float& limit, float value, uint8_t mode) {
    // What is no number leaves the limit as it was.
    if (!std::isfinite(value)) value = limit;
    const float v = limit_step(within(judgment.range, value), mode);
    limit = within(judgment.range, v);
    const bool isMinimum = &limit == &judgment.minimum;
    const float minimum = isMinimum ? v : judgment.minimum;
    const float maximum = isMinimum ? judgment.maximum : v;
    judgment.crossed = maximum < minimum;
}

}  // namespace

Verdict judge_value(int32_t counts, bool overRange, uint8_t mode, const Judgment& judgment) {
    if (!judgment.on) return Verdict::None;
    if (overRange) return Verdict::Ng;
    // Single precision throughout, as the limits are held; a comparison that
    // cannot be made (NaN) fails and gives NG.
    float x = static_cast<float>(counts) / static_cast<float>(mode_rules(mode).countsPerMillitesla);
    if (!judgment.byPolarity) x = std::fabs(x);
    return judgment.minimum <= x && x <= judgment.maximum ? Verdict::Ok : Verdict::Ng;
}

void enter_minimum(Judgment& judgment, float value, uint8_t mode) { adjust(judgment, judgment.minimum, value, mode); }
void enter_maximum(Judgment& judgment, float value, uint8_t mode) { adjust(judgment, judgment.maximum, value, mode); }

void hold_limits(Judgment& judgment, const JudgmentSettings& settings) {
    judgment.on = settings.on;
    judgment.byPolarity = settings.byPolarity;
    const auto held = [&](float value) {
        const double v = std::isfinite(value) ? value : 0.0;
        return within(judgment.range, settings.byPolarity ? v : std::fabs(v));
    };
    judgment.minimum = held(settings.minimum);
    judgment.maximum = held(settings.maximum);
    judgment.crossed = judgment.maximum < judgment.minimum;
}

void judge_signed_values(Judgment& judgment, uint8_t mode) {
    judgment.byPolarity = true;
    set_range(judgment, {-kOptionMaximum, kOptionMaximum, judgment.range.digits});
    enter_maximum(judgment, judgment.maximum, mode);
}

void judge_magnitudes(Judgment& judgment, uint8_t mode) {
    judgment.byPolarity = false;
    to_magnitudes(judgment);
    set_range(judgment, {0.0, kOptionMaximum, judgment.range.digits});
    enter_maximum(judgment, judgment.maximum, mode);
}

void follow_mode(Judgment& judgment, uint8_t mode) {
    switch (mode_rules(mode).limitRule) {
    case LimitRule::SetsRange:
        if (!judgment.byPolarity) to_magnitudes(judgment);
        set_range(judgment, limit_range(mode, judgment.byPolarity));
        break;
    case LimitRule::ForcesMagnitude:
        judgment.byPolarity = false;
        set_range(judgment, limit_range(mode, false));
        break;
    case LimitRule::KeepsEverything: break;
    }
    enter_maximum(judgment, judgment.maximum, mode);
}

}  // namespace vx
