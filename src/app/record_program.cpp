/*
 * Builds a recorder's run from its real parts: console, wake-ups, data folder, output stream, port
 * finder and publishing. Each part that can fail is set up before the recorder starts, and its
 * failure is told on the console and ends the run with a status. The recorder is then driven by
 * the wake-up loop, and publishing is closed after it.
 */
#include "app/record_program.h"

#include <memory>

#include "posix/local_clock.h"
#include "posix/data_directory.h"
#include "posix/terminal_console.h"
#include "posix/wakeups.h"
#include "posix/posix_data_files.h"
#include "posix/posix_record_stream.h"
#include "posix/posix_results_log.h"
#include "posix/host_station.h"
#include "posix/system_port_finder.h"
#include "app/record_loop.h"
#include "app/station_publishing.h"
#include "publish/tls_files.h"
#include "console/recorder.h"

namespace vx {
namespace {

constexpr int kTickMs = 100;

// The port named by --port.
class NamedPort : public PortFinder {
public:
    explicit NamedPort(std::string device) : device_(std::move(device)) {}
    bool findMeterPort(std::string& deviceName) override {
        deviceName = device_;
        return true;
    }

private:
    std::string device_;
};

// Chooses between the port given by name, taken without a search, and the search of the system.
// The search keeps a reference to the console for its notes, so the console must outlive the
// finder.
std::unique_ptr<PortFinder> port_finder(const RecordOptions& options, Console& console) {
    if (!options.port.empty()) return std::make_unique<NamedPort>(options.port);
    return std::make_unique<SystemPortFinder>([&console](const std::string& line) { console.note(line); });
}

}  // namespace

int run_record_program(RecordOptions options, SerialPort& port) {
    TerminalConsole console("vx350-record", options.quiet);
    // Taken first, so that no signal ends the program half-way through its start.
    Wakeups wakeups;
    std::string error;
    if (!wakeups.open(kTickMs, error)) {
        console.error(error);
        return kExitError;
    }
    PosixDataFiles files(options.directory);  // no folder given: the window's
    if (!prepare_data_directory(files.dataDirectory(), error)) {
        console.error("cannot write the data files into " + files.dataDirectory() + ": " + error);
        return kExitError;
    }
    PosixRecordStream stream;
    if (!options.output.empty() && !stream.open(options.output, error)) {
        console.error("--output: " + error);
        return kExitError;
    }
    if (options.station.empty()) options.station = host_station();
    LocalClock clock;
    PosixResultsLog results(files.dataDirectory());
    const auto finder = port_finder(options, console);
    StationPublishing publishing;
    if (!options.publishing.url.empty()) {
        // StationPublishing::open makes this check too; made here first, a problem with the files
        // exits as wrong usage and not as a plain error.
        if (const std::string problem = tls_files_problem(options.publishing); !problem.empty()) {
            console.error(problem);
            return kExitUsage;
        }
        const PublishSettings settings{options.publishing, options.station, "vx350-record", files.dataDirectory()};
        // The flag that comes with a line is ignored: every line from publishing is told as an
        // error, so quiet does not hide it.
        if (!publishing.open(settings, clock, [&console](const std::string& line, bool) { console.error(line); },
                             error)) {
            console.error(error);
            return kExitError;
        }
    }
    // The recorder is declared last and so destroyed first, before the parts it was given. The
    // stream is passed only when an output was asked for.
    Recorder recorder(options, {port, clock, files, *finder, console, &results,
                                options.output.empty() ? nullptr : &stream, publishing.observers(), program_run_tag()});
    // A port that cannot be found or opened has been told with its reason.
    const int status = recorder.start() ? run_record_loop(recorder, wakeups) : recorder.exitStatus();
    // Runs also when the start failed. It may wait for acknowledgements, and does nothing when no
    // publisher was made.
    publishing.close();
    return status;
}

}  // namespace vx
