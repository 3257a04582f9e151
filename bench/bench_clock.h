#pragma once
// The clocks of the program benchmarks: monotonic time, which a benchmark and
// the programs it starts share, and the CPU time of the calling process.
#include <sys/resource.h>
#include <time.h>

#include <cstdint>
#include <cstdio>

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

}  // namespace vx::bench
