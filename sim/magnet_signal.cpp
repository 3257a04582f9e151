#include "magnet_signal.h"

#include <cmath>

namespace vx::sim {
namespace {

// One magnet passing the probe. Facing the probe with one pole it gives a single
// peak; passing sideways it shows one pole and then the other.
struct Pass {
    double centreS;
    double widthS;   // time to cover the probe-to-magnet distance: small is fast
    double peakmT;   // sign: the pole that comes first
    bool sideways;
};

// Slow and fast passes, both poles, weak to far beyond the DC x1 range (3270 mT).
constexpr Pass kPasses[] = {
    {2.0, 1.00, 85.0, false},    {4.0, 0.06, -240.0, false},  {6.0, 0.20, 1200.0, true},
    {9.0, 1.50, -40.0, false},   {11.0, 0.05, 2600.0, false}, {13.0, 0.12, -3600.0, false},
    {15.5, 0.80, 12.0, true},    {17.5, 0.08, -600.0, true},
};

constexpr double kBackgroundmT = 0.05;  // the earth's field and the room
constexpr double kNoisemT = 0.03;

double facing(double u) { return 1.0 / std::pow(1.0 + u * u, 1.5); }

// Scaled so that its extremes (at u = -0.5 and +0.5) are -1 and +1.
double sideways(double u) {
    const double atPeak = 0.5 / std::pow(1.25, 2.5);
    return -u / std::pow(1.0 + u * u, 2.5) / atPeak;
}

// Deterministic noise, so that runs and tests repeat.
double noise(int64_t ms) {
    uint64_t x = static_cast<uint64_t>(ms) + 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    x ^= x >> 31;
    return (static_cast<double>(x >> 11) / 9007199254740992.0 * 2.0 - 1.0) * kNoisemT;
}

}  // namespace

double magnetField(int64_t ms) {
    const double cycleS = kMagnetCycleMs / 1000.0;
    double t = static_cast<double>(ms % kMagnetCycleMs) / 1000.0;
    double field = kBackgroundmT + noise(ms);
    // The passes of the cycles before and after too, so that the cycles join smoothly.
    for (int cycle = -1; cycle <= 1; ++cycle)
        for (const auto& p : kPasses) {
            double u = (t - p.centreS - cycle * cycleS) / p.widthS;
            field += p.peakmT * (p.sideways ? sideways(u) : facing(u));
        }
    return field;
}

}  // namespace vx::sim
