// The whole program next to bare Qt Widgets programs that do the least it
// must do: start-up to the window shown, CPU time and wake-ups of the main
// thread while the simulated meter streams (with a periodic run at 0.1 s, and
// without), and peak memory. All run under the offscreen platform.
// Usage: program_bench [--seconds S] [--startups N] [--rounds R] [--monitor HARNESS]
// --monitor measures another build's monitor_harness (beside its modules) in
// place of this one's, against the same floors: a change before and after.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "child_program.h"
#include "spawned_program.h"

namespace {

namespace fs = std::filesystem;
using namespace vx::bench;

constexpr double kStartupGoal = 1.3;
constexpr double kCpuGoal = 1.5;
constexpr double kCoreShareGoal = 0.01;
constexpr double kIdleWakeupsGoal = 12.0;  // a second
constexpr double kMemoryGoalMb = 10.0;
constexpr double kTrendShareGoal = 0.3;

// The monitor measured: this build's, or the one --monitor names.
std::string harness = VX_HARNESS_PATH;

// Milliseconds from the spawn to main(), to the QApplication made, and to the
// window on screen.
struct Startup {
    double main = 0, app = 0, shown = 0;
};

bool start_once(const std::vector<std::string>& args, const char* what, Startup& s) {
    const auto spawned = static_cast<double>(monotonic_ns());
    Child child(args);
    const Finished f = child.finish();
    const auto after = [&](const char* mark) { return (figure(f.out, mark) - spawned) / 1e6; };
    s = {after("main"), after("app"), after("shown")};
    return ended_well(f, what) && s.main > 0 && s.app > 0 && s.shown > 0;
}

struct Program {
    const char* name;
    std::vector<std::string> args;
    Startup startup;
};

// The median of each phase over `runs` starts of each program, taking turns.
bool startups(std::vector<Program>& programs, int runs) {
    std::vector<std::vector<double>> phases(programs.size() * 3);
    for (int i = 0; i < runs; ++i) {
        for (size_t p = 0; p < programs.size(); ++p) {
            Startup s;
            if (!start_once(programs[p].args, programs[p].name, s)) return false;
            phases[p * 3].push_back(s.main), phases[p * 3 + 1].push_back(s.app), phases[p * 3 + 2].push_back(s.shown);
        }
    }
    for (size_t p = 0; p < programs.size(); ++p)
        programs[p].startup = {median(phases[p * 3]), median(phases[p * 3 + 1]), median(phases[p * 3 + 2])};
    return true;
}

double per_second(const Finished& f, int seconds) { return figure(f.out, "wakeups") / seconds; }

// One stretch of the monitor, the monitor with its trend window open and the
// bare program side by side: all see the same machine at the same time.
struct CpuRound {
    Finished monitor, trend, bare, busy;
    long samples = 0, trendSamples = 0;

    double monitorCpu() const { return figure(monitor.out, "cpu"); }
    double trendCpu() const { return figure(trend.out, "cpu"); }
    double bareCpu() const { return figure(bare.out, "cpu"); }
    double busyCpu() const { return figure(busy.out, "cpu"); }
};

// A folder of settings of its own, empty: the monitor saves which windows
// were open at its end and opens them again at its next start, so a run with
// the trend open would open it in the runs after it, the user's among them.
std::string fresh_settings(const fs::path& folder) {
    fs::remove_all(folder), fs::create_directories(folder);
    return "XDG_CONFIG_HOME=" + folder.string();
}

bool cpu_round(const fs::path& work, int seconds, const fs::path& trendMeter, CpuRound& round) {
    const fs::path data = work / "data", trendData = work / "data-trend";
    for (const fs::path& dir : {data, trendData}) fs::remove_all(dir), fs::create_directories(dir);
    Child recording({harness, "record", std::to_string(seconds), data.string()}, {},
                    {fresh_settings(work / "settings")});
    Child trendRecording({harness, "record", std::to_string(seconds), trendData.string()}, {},
                         {"VX350_PORT=" + trendMeter.string(), "VX_BENCH_TREND=1",
                          fresh_settings(work / "settings-trend")});
    Child idle({VX_BARE_PATH, "idle", std::to_string(seconds)});
    Child busy({VX_BARE_PATH, "busy", std::to_string(seconds)});
    round.monitor = recording.finish(), round.trend = trendRecording.finish(), round.bare = idle.finish();
    round.busy = busy.finish();
    round.samples = samples_written(data), round.trendSamples = samples_written(trendData);
    return ended_well(round.monitor, "the monitor's periodic run") &&
           ended_well(round.trend, "the run with the trend open") && ended_well(round.bare, "the bare program") &&
           ended_well(round.busy, "the bare program with the run's texts") && round.monitorCpu() >= 0 &&
           round.trendCpu() >= 0 && round.bareCpu() >= 0 && round.busyCpu() >= 0;
}

int run(const fs::path& work, int seconds, int runs, int rounds) {
    const fs::path data = work / "data";
    fs::create_directories(data);
    // A meter each: a port is open to one program at a time.
    SimulatedMeter meter(VX_SIM_PATH, work, "meter"), trendMeter(VX_SIM_PATH, work, "trend-meter");
    if (!meter.ready() || !trendMeter.ready()) {
        std::fprintf(stderr, "program_bench: the simulated meter did not start\n");
        return 1;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("XDG_RUNTIME_DIR", work.c_str(), 1);
    fs::create_directories(work / "settings");
    setenv("XDG_CONFIG_HOME", (work / "settings").c_str(), 1);
    setenv("VX350_PORT", meter.link().c_str(), 1);

    // One of each first, so all find their libraries in the page cache.
    std::vector<Program> programs = {
        {"the monitor", {harness, "startup", data.string()}, {}},
        {"the bare window with a text and an image", {VX_BARE_PATH, "startup-fair", VX_BANNER_PATH}, {}},
        {"the empty bare window", {VX_BARE_PATH, "startup"}, {}},
    };
    if (!startups(programs, 1) || !startups(programs, runs)) return 1;
    fs::remove_all(data), fs::create_directories(data);

    // Other work on the machine moves a single stretch by tens of percent:
    // the round with the median CPU of the monitor counts.
    std::vector<CpuRound> measured(static_cast<size_t>(rounds));
    for (CpuRound& round : measured)
        if (!cpu_round(work, seconds, trendMeter.link(), round)) return 1;
    std::sort(measured.begin(), measured.end(),
              [](const CpuRound& a, const CpuRound& b) { return a.monitorCpu() < b.monitorCpu(); });
    const CpuRound& middle = measured[measured.size() / 2];
    const Finished& rec = middle.monitor;
    const Finished& floor = middle.bare;
    Child streaming({harness, "idle", std::to_string(seconds), data.string()});
    const Finished idle = streaming.finish();
    const double recCpu = middle.monitorCpu(), floorCpu = middle.bareCpu(), trendCpu = middle.trendCpu();
    if (!ended_well(idle, "the idle monitor")) return 1;

    const Startup& monitor = programs[0].startup;
    std::printf("start-up, ms after the spawn, median of %d:   main()  QApplication  window shown\n", runs);
    std::printf("  monitor against the simulated meter:     %8.1f  %12.1f  %12.1f\n", monitor.main, monitor.app,
                monitor.shown);
    std::printf("  floor: 512 x 384, one text, one image:   %8.1f  %12.1f  %12.1f\n", programs[1].startup.main,
                programs[1].startup.app, programs[1].startup.shown);
    std::printf("  reference: empty 512 x 384 window:       %8.1f  %12.1f  %12.1f\n", programs[2].startup.main,
                programs[2].startup.app, programs[2].startup.shown);
    std::printf("  ratio to the floor %.2f (goal <= %.1f); to the empty window %.2f\n",
                monitor.shown / programs[1].startup.shown, kStartupGoal, monitor.shown / programs[2].startup.shown);
    std::printf("CPU and main-thread wake-ups over %d s, simulated meter streaming:\n", seconds);
    std::printf("  monitor, periodic run at 0.1 s (%ld samples written): %7.3f s = %.3f %% of one core, %5.1f wake-ups/s\n",
                middle.samples, recCpu, 100 * recCpu / seconds, per_second(rec, seconds));
    std::printf("  the same with the trend window open (%ld samples):    %7.3f s = %.3f %% of one core, %5.1f wake-ups/s\n",
                middle.trendSamples, trendCpu, 100 * trendCpu / seconds, per_second(middle.trend, seconds));
    std::printf("  monitor, no run:                                       %7.3f s = %.3f %% of one core, %5.1f wake-ups/s\n",
                figure(idle.out, "cpu"), 100 * figure(idle.out, "cpu") / seconds, per_second(idle, seconds));
    std::printf("  floor: 100 ms timer, a text every 0.2 s (%ld ticks): %7.3f s = %.3f %% of one core, %5.1f wake-ups/s\n",
                static_cast<long>(figure(floor.out, "ticks")), floorCpu, 100 * floorCpu / seconds,
                per_second(floor, seconds));
    std::printf("  ratio %.2f (goal <= %.1f), monitor %s 1 %% of one core; idle wake-ups %s %.0f a second\n",
                recCpu / floorCpu, kCpuGoal, recCpu / seconds < kCoreShareGoal ? "under" : "NOT under",
                per_second(idle, seconds) <= kIdleWakeupsGoal ? "within" : "NOT within", kIdleWakeupsGoal);
    const double busyCpu = middle.busyCpu();
    std::printf("  fairer floor: the run's changing texts, count, reading, title (%ld ticks):\n"
                "                                                          %7.3f s = %.3f %% of one core, %5.1f wake-ups/s\n",
                static_cast<long>(figure(middle.busy.out, "ticks")), busyCpu, 100 * busyCpu / seconds,
                per_second(middle.busy, seconds));
    std::printf("  ratio to the fairer floor %.2f (goal <= %.1f)\n", recCpu / busyCpu, kCpuGoal);
    std::printf("  the open trend adds %.0f %% to the monitor (goal <= %.0f %%), median of %d rounds\n",
                100 * (trendCpu / recCpu - 1), 100 * kTrendShareGoal, rounds);
    std::printf("peak memory (maximum resident set):\n");
    std::printf("  monitor, after its periodic run:         %8.1f MB\n", rec.peakMb());
    std::printf("  bare Qt program:                         %8.1f MB\n", floor.peakMb());
    std::printf("  difference %.1f MB (goal <= %.0f MB)\n", rec.peakMb() - floor.peakMb(), kMemoryGoalMb);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int seconds = 60, runs = 15, rounds = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--startups") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--monitor") == 0) harness = argv[i + 1];
    }
    std::string pattern = (fs::temp_directory_path() / "vx350-bench-XXXXXX").string();
    const fs::path work = mkdtemp(pattern.data());
    const int status = run(work, seconds, runs, rounds);
    fs::remove_all(work);
    return status;
}
