#pragma once
// The recorder's command line: its options, their table and their checks.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "record/run_settings.h"

namespace vx {

struct RecordOptions {
    std::string port;       // empty: VX350_PORT, else the meter's USB bridge
    std::string directory;  // empty: the window's data folder
    RunSettings run;        // cycle, judgment and limits
    bool triggerOnly = false;
    bool byPolarity = false;
    int limitDecimals = 0;  // the most digits after the point either limit was given with
    std::optional<int64_t> durationMs;
    std::optional<int64_t> samples;
    bool zero = false;
    bool reconnect = false;
    bool noWait = false;
    bool quiet = false;
    bool help = false;
    bool version = false;
};

enum class OptionsRead { Fine, BadValue, UnknownOption };

// Reads the arguments after the program's name; otherwise `error` says, in one
// line, which option was wrong and what it takes.
OptionsRead read_record_options(const std::vector<std::string>& args, RecordOptions& options, std::string& error);

// What only the meter can tell: whether the judgment fits its measuring mode.
// Empty when it does, else the one-line reason.
std::string check_options_for_mode(const RecordOptions& options, uint8_t mode);

std::string record_usage();
std::string record_version();

// The run's settings as the command line gave them.
class OptionRunSettings : public RunSettingsSource {
public:
    explicit OptionRunSettings(const RunSettings& settings) : settings_(settings) {}
    RunSettings current() override { return settings_; }

private:
    RunSettings settings_;
};

}  // namespace vx
