// Time of writing a full data file (12,000 samples) through File_save and the
// real data-file backend, next to one plain write of the same bytes.
// Usage: file_write_bench [directory] [rounds]
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/posix_data_files.h"
#include "record/csv_file.h"
#include "tests/support/fakes.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double millis_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A DC x10 run with judgment on: mostly periodic readings, every 50th a trigger.
void fill_samples(vx::MonitorState& st) {
    for (int i = 0; i < vx::kFileSamples; ++i) {
        const int32_t reading = (i * 37) % 60000 - 30000;
        st.data_buf[i] = i % 50 == 0 ? reading + (reading > 0 ? 1000000 : -1000000) : reading;
    }
    st.data_count = vx::kFileSamples;
}

double plain_write(const std::string& path, const std::string& bytes) {
    const auto start = Clock::now();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    const bool ok = fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    if (fd >= 0) ::close(fd);
    const double elapsed = millis_since(start);
    if (!ok) std::fprintf(stderr, "plain write of %s failed\n", path.c_str());
    return elapsed;
}

}  // namespace

int main(int argc, char** argv) {
    std::string pattern = (fs::temp_directory_path() / "vx350-bench-XXXXXX").string();
    const fs::path base = argc > 1 ? fs::path(argv[1]) : fs::path(mkdtemp(pattern.data()));
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 15;
    const fs::path dataDir = base / "VX-350lab";

    vx::test::TestRig rig;
    vx::PosixDataFiles files(dataDir.string());
    vx::Context ctx{rig.st, rig.ui, rig.com, rig.clock, files, rig.launcher};
    rig.st.measure_mode = 1;
    rig.st.Judge_sel = 1;
    rig.ui.SetCtrlVal(vx::CHECK_JUDGE, 1);
    rig.ui.SetCtrlVal(vx::NUM_MIN, -100.0);
    rig.ui.SetCtrlVal(vx::NUM_MAX, 100.0);

    std::vector<double> saved, plain;
    size_t bytes = 0;
    for (int round = 0; round < rounds; ++round) {
        std::snprintf(rig.st.file_name, sizeof rig.st.file_name, "R240303-0905-%02d.csv", round % 60);
        fill_samples(rig.st);
        auto start = Clock::now();
        vx::File_save(ctx);
        saved.push_back(millis_since(start));
        if (!rig.ui.popups().empty()) {
            std::fprintf(stderr, "File_save failed: %s\n", rig.ui.popups().back().message.c_str());
            return 1;
        }
        std::ifstream in(rig.st.ofile_name, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        bytes = text.size();
        plain.push_back(plain_write((base / "plain.csv").string(), text));
    }

    const double savedMs = median(saved), plainMs = median(plain);
    std::printf("directory: %s\n", dataDir.c_str());
    std::printf("full file: %d samples, %zu bytes, median of %d rounds\n", vx::kFileSamples, bytes, rounds);
    std::printf("File_save (build, temporary file, fsync, rename, directory sync): %.3f ms\n", savedMs);
    std::printf("one plain write of the same bytes (open, write, close):          %.3f ms\n", plainMs);
    std::printf("ratio: %.1f\n", savedMs / plainMs);
    if (argc <= 1) fs::remove_all(base);
    return 0;
}
