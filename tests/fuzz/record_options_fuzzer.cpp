// The recorder's command line: arbitrary arguments (the input split at NUL
// bytes) either give options in range or one error line.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/record_options.h"
#include "tests/fuzz/fuzz_checks.h"
#include "meter/measure_mode.h"

namespace {

using vx::test::require;

// Splitting starts from one empty argument, so empty input gives a single empty string, not an
// empty list. Each NUL opens another: the bytes a, NUL, NUL, b give "a", "" and "b", and a NUL at
// the end leaves an empty last argument.
std::vector<std::string> arguments(const uint8_t* data, size_t size) {
    std::vector<std::string> args(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) args.emplace_back();
        else args.back() += static_cast<char>(data[i]);
    }
    return args;
}

void checkInRange(const vx::RecordOptions& o) {
    // The small margin lets through a cycle that rounding left just below 0.1; a NaN fails both
    // comparisons.
    require(o.run.cycleSeconds >= 0.1f - 1e-6f && o.run.cycleSeconds <= 60.0f + 1e-6f, "a cycle out of range");
    require(!o.durationMs || *o.durationMs > 0, "a duration not above 0");
    require(!o.samples || *o.samples >= 1, "a sample count below 1");
    require(vx::publish_options_problem(o.publishing).empty(), "publishing options that do not fit together");
    // Host and port are checked only when a broker URL was given.
    require(o.publishing.url.empty() || (!o.publishing.broker.host.empty() && o.publishing.broker.port >= 1 &&
                                         o.publishing.broker.port <= 65535),
            "a broker without its host or port");
    const vx::JudgmentSettings& j = o.judgment;
    // Limits matter only with judgment on, so a check that must hold for all options belongs above
    // this return.
    if (!j.on) return;
    const vx::LimitRange widest = vx::limit_range(vx::MODE_DC_X1, j.byPolarity);
    require(j.minimum <= j.maximum, "limits the wrong way round");
    require(j.minimum >= widest.minimum && j.maximum <= widest.maximum, "limits out of range");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Fresh options for each input, so nothing carries over from the one before.
    vx::RecordOptions options;
    std::string error;
    const vx::OptionsRead read = vx::read_record_options(arguments(data, size), options, error);
    if (read == vx::OptionsRead::Fine) {
        require(error.empty(), "an error with options that are fine");
        // --help and --version end the program before the options are used.
        if (!options.help && !options.version) checkInRange(options);
        return 0;
    }
    // Every result other than Fine counts as a refusal, and its options are not looked at.
    require(!error.empty(), "a refusal without a reason");
    require(error.find('\n') == std::string::npos, "an error of more than one line");
    return 0;
}
