#pragma once
// The recorder's command line: its options, their table and their checks.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "judge/judgment.h"
#include "publish/publish_options.h"
#include "quality/verdict_context.h"
#include "record/run_settings.h"

namespace vx {

enum class StreamFormat { Csv, Jsonl };

struct RecordOptions {
    std::string port;       // empty: VX350_PORT, else the meter's USB bridge
    std::string directory;  // empty: the window's data folder
    RunSettings run;              // cycle and trigger only
    JudgmentSettings judgment;    // on, by polarity, limits
    int limitDecimals = 0;  // the most digits after the point either limit was given with
    std::string station;    // empty: made of the host name
    std::string lot;        // the run's lot; empty: the run is lot 1
    VerdictContext context;  // operator, meter, calibration due
    std::string output;     // where the stream of samples and captures goes; "-": standard output
    StreamFormat format = StreamFormat::Csv;
    PublishOptions publishing;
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

// What only the meter can tell: whether the judgment fits its measuring mode,
// given the judgment the session holds. Empty when it does, else the one-line reason.
std::string check_options_for_mode(const RecordOptions& options, uint8_t mode, const Judgment& held);

std::string record_usage();
std::string record_version();

}  // namespace vx
