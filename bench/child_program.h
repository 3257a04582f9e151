#pragma once
// What the programs a benchmark starts share with it: monotonic time, the
// marks they print on their way, their CPU time, and how they read their mode.
#include <sys/resource.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace vx::bench {

inline int64_t monotonic_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// A moment of a program's start, for the benchmark that started it: "NAME NS".
inline void mark(const char* name) {
    std::printf("%s %lld\n", name, static_cast<long long>(monotonic_ns()));
    std::fflush(stdout);
}

inline double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Times the main thread went to sleep waiting for something: its wake-ups.
inline long main_thread_wakeups() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return -1;
    long switches = -1;
    char line[256];
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "voluntary_ctxt_switches: %ld", &switches) == 1) break;
    std::fclose(status);
    return switches;
}

// What a program prints for the span it was measured over.
struct Span {
    double cpu = cpu_seconds();
    long wakeups = main_thread_wakeups();
    void print() const {
        std::printf("cpu %.6f\nwakeups %ld\n", cpu_seconds() - cpu, main_thread_wakeups() - wakeups);
        std::fflush(stdout);
    }
};

// The mode of a program started as "PROGRAM MODE OPERAND...", with `operands` operands.
inline bool started_as(int argc, char** argv, const char* mode, int operands) {
    return argc == operands + 2 && std::strcmp(argv[1], mode) == 0;
}

}  // namespace vx::bench
