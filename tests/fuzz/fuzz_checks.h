#pragma once
// How a fuzz target fails on a broken invariant, and what it asks of a data file.
#include <cstdio>
#include <cstdlib>
#include <string>

namespace vx::test {

inline void require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

// The whole header and exactly the samples it counts, each on a line of its own.
inline void check_data_file(const std::string& text) {
    static const std::string kCountLabel = "Data Counts:,";
    constexpr long kHeaderLines = 14;
    const auto at = text.find(kCountLabel);
    require(at != std::string::npos, "a file without its sample count");
    const long samples = std::strtol(text.c_str() + at + kCountLabel.size(), nullptr, 10);
    long lines = 0;
    for (char c : text) lines += c == '\n';
    require(!text.empty() && text.back() == '\n' && lines == kHeaderLines + samples, "a file with missing or extra lines");
}

}  // namespace vx::test
