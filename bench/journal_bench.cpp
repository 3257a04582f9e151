// The cost of the journal: a session recording at 0.1 s on the real data
// files, its tick driven every 100 ms by the clock, once with its journal and
// once with the journal refused, in turns of a tenth of the span each. Prints
// the CPU time of each, the difference per sample, and how long the longest
// tick took, since the journal's once-a-second flush to the disk runs in it;
// then an append and a flush alone.
// Usage: journal_bench [SECONDS [DIR]]   (60 s; a new folder in the temporary directory)
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "link/frame.h"
#include "posix/posix_data_files.h"
#include "tests/support/fakes.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr auto kTick = std::chrono::milliseconds(100);
constexpr int kTurns = 10;

double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The data files with the journal refused: the run goes on in memory alone.
class NoJournalFiles : public vx::PosixDataFiles {
public:
    using PosixDataFiles::PosixDataFiles;
    std::unique_ptr<vx::JournalFile> createJournal(const std::string&, std::string_view, vx::WriteResult& result,
                                                   std::string& error) override {
        result = vx::WriteResult::Failed;
        error = "refused for the benchmark";
        return nullptr;
    }
};

struct Figures {
    double cpu = 0;
    long samples = 0;
    std::vector<double> tickMs;
};

// A session with a meter that sends a reading every tick and its status
// every half second, recording at 0.1 s into `files` for `ticks` ticks.
void record(vx::DataFiles& files, int ticks, Figures& figures) {
    vx::test::FakeUi ui;
    vx::test::FakeSerial port;
    vx::test::FixedClock clock;
    vx::test::FakeLauncher launcher;
    // On the heap: a file's samples live in it.
    auto session = std::make_unique<vx::Session>(vx::SessionServices{port, clock, files});
    vx::WindowPresenter presenter(*session, ui, files, launcher);
    presenter.start();
    const auto meterSends = [&](int tick) {
        if (tick % 5 == 0) port.feed(vx::test::statusFrame(vx::STATUS_POWER | vx::STATUS_AUTO_OFF_DISABLED));
        port.feed(vx::test::readingFrame(static_cast<int16_t>(1000 + tick % 500)));
    };
    for (int tick = 0; tick < 5; ++tick) meterSends(tick), ui.tick();
    ui.enterValue(vx::NUM_RECORD_CYCLE, 0.1);
    ui.commit(vx::SW_RECORD);

    const double cpuAtStart = cpu_seconds();
    auto due = Clock::now();
    for (int tick = 0; tick < ticks; ++tick) {
        std::this_thread::sleep_until(due += kTick);
        meterSends(tick);
        const auto start = Clock::now();
        ui.tick();
        figures.tickMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    figures.samples += session->run().sampleCount;
    figures.cpu += cpu_seconds() - cpuAtStart;
    ui.commit(vx::SW_RECORD);
}

// The journal's two steps apart, on the clock: an append, and a flush to the
// disk after one.
void steps(const fs::path& dir) {
    constexpr int kAppends = 10000, kFlushes = 20;
    vx::PosixDataFiles files(dir.string());
    std::string error;
    vx::WriteResult result;
    files.makeDirectory(dir.string(), error);
    auto journal = files.createJournal((dir / "steps.journal").string(), "header\n", result, error);
    if (!journal) {
        std::fprintf(stderr, "journal_bench: %s\n", error.c_str());
        return;
    }
    const std::string record = "00001 +0001234 27\n";
    const auto appending = Clock::now();
    for (int i = 0; i < kAppends; ++i) journal->append(record, error);
    const double appendUs = std::chrono::duration<double, std::micro>(Clock::now() - appending).count() / kAppends;
    std::vector<double> flushMs;
    for (int i = 0; i < kFlushes; ++i) {
        journal->append(record, error);
        const auto start = Clock::now();
        journal->sync(error);
        flushMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(flushMs.begin(), flushMs.end());
    std::printf("  one append (one write of %zu bytes): %.2f us; a flush to the disk after one: median %.3f ms, max "
                "%.3f ms\n",
                record.size(), appendUs, flushMs[flushMs.size() / 2], flushMs.back());
    journal->remove(error);
}

double percentile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[static_cast<size_t>(share * static_cast<double>(values.size() - 1))];
}

void report(const char* what, const Figures& f, double seconds) {
    std::printf("  %-28s %7.3f s CPU = %.3f %% of one core; %ld samples; tick median %.3f ms, max %.3f ms\n", what,
                f.cpu, 100 * f.cpu / seconds, f.samples, percentile(f.tickMs, 0.5), percentile(f.tickMs, 1.0));
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::max(kTurns, std::atoi(argv[1])) : 60;
    std::string pattern = (fs::temp_directory_path() / "vx350-journal-bench-XXXXXX").string();
    const fs::path base = argc > 2 ? fs::path(argv[2]) : fs::path(mkdtemp(pattern.data()));
    const fs::path withDir = base / "with", withoutDir = base / "without";
    vx::PosixDataFiles journalled(withDir.string());
    NoJournalFiles unjournalled(withoutDir.string());

    // In turns, so that both see the machine as it is over the whole span.
    const int ticksPerTurn = seconds * 10 / kTurns;
    Figures with, without;
    for (int turn = 0; turn < kTurns; ++turn) {
        record(journalled, ticksPerTurn, with);
        record(unjournalled, ticksPerTurn, without);
    }

    std::printf("a session recording at 0.1 s for %d s on each side, data files in %s\n", seconds, base.c_str());
    report("with its journal:", with, seconds);
    report("journal refused:", without, seconds);
    const double extra = with.cpu - without.cpu;
    std::printf("  the journal's cost: %.3f s CPU over %d s = %.4f %% of one core, %.1f us a sample\n", extra, seconds,
                100 * extra / seconds, with.samples ? 1e6 * extra / static_cast<double>(with.samples) : 0.0);
    steps(base / "steps");
    if (argc <= 2) fs::remove_all(base);
    return 0;
}
