#pragma once
// What the simulated meter is told on its command line.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vx::sim {

inline constexpr int64_t kNever = INT64_MAX;

// Measuring modes as the meter steps through them with MODE.
enum class MeterMode : uint8_t { DcX1 = 0, DcX10 = 1, Ac = 2 };

// A fault that starts at a given time (milliseconds after start).
struct TimedFault {
    int value = 0;  // 0: not asked for
    int64_t fromMs = 0;
};

struct SimOptions {
    std::string linkPath;
    std::string logPath;  // empty: standard output
    bool startOn = true;
    MeterMode mode = MeterMode::DcX1;
    std::optional<double> fixedMilliTesla;
    bool counter = false;    // a sequence number as the reading, for tests
    TimedFault errorCode;    // meter error code in the status frames
    TimedFault badCheckEvery;  // every n-th frame with a wrong check byte
    TimedFault strayEvery;     // a lone 0x02 in front of every n-th frame
    TimedFault burstBytes;     // one burst of this many bytes of frames at once
    TimedFault garbageRate;    // bytes a second that never make a frame, instead of frames
    int64_t silentAtMs = kNever;
    int64_t vanishAtMs = kNever;
    bool help = false;
};

// False with a message naming the option and what was wrong with it.
bool parseSimOptions(const std::vector<std::string>& args, SimOptions& options, std::string& error);

std::string simUsage();

}  // namespace vx::sim
