// Time of writing a full data file (12,000 samples) through save_data_file and the
// real data-file backend, next to one plain write of the same bytes, with and
// without the flush to disk that makes a file survive a power cut.
// Usage: file_write_bench [DIRECTORY|""] [ROUNDS]   ("": a temporary directory)
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "posix/posix_data_files.h"
#include "record/csv_text.h"
#include "record/data_file.h"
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
void fill_samples(vx::Session& st) {
    for (int i = 0; i < vx::kFileSamples; ++i) {
        const int32_t reading = (i * 37) % 60000 - 30000;
        st.run.samples[i] = i % 50 == 0 ? reading + (reading > 0 ? 1000000 : -1000000) : reading;
    }
    st.run.sampleCount = vx::kFileSamples;
}

// A new file, as save_data_file makes one: truncating an old file would make the
// file system flush its blocks on close.
double plain_write(const fs::path& path, const std::string& bytes, bool flush) {
    const auto start = Clock::now();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    bool ok = fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    if (ok && flush) ok = ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
    const double elapsed = millis_since(start);
    if (!ok) std::fprintf(stderr, "plain write of %s failed\n", path.c_str());
    return elapsed;
}

std::string read_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// save_data_file says so in a popup.
bool save_failed(vx::test::TestRig& rig) {
    if (rig.ui.popups().empty()) return false;
    std::fprintf(stderr, "save_data_file failed: %s\n", rig.ui.popups().back().message.c_str());
    return true;
}

struct Figures {
    std::vector<double> save, text, backend, plain, plainFlushed;
};

}  // namespace

int main(int argc, char** argv) {
    const bool ownDirectory = argc <= 1 || !*argv[1];
    std::string pattern = (fs::temp_directory_path() / "vx350-bench-XXXXXX").string();
    const fs::path base = ownDirectory ? fs::path(mkdtemp(pattern.data())) : fs::path(argv[1]);
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 41;
    const fs::path dataDir = base / "VX-350lab";

    vx::test::TestRig rig;
    vx::PosixDataFiles files(dataDir.string());
    rig.session.meter.mode = 1;
    rig.session.trigger.byPolarity = 1;
    rig.ui.setValue(vx::CHECK_JUDGMENT, 1);
    rig.ui.setValue(vx::NUM_MIN, -100.0);
    rig.ui.setValue(vx::NUM_MAX, 100.0);

    // The reference bytes: what save_data_file writes for these samples.
    std::snprintf(rig.session.run.fileName, sizeof rig.session.run.fileName, "R240303-0905-07.csv");
    fill_samples(rig.session);
    rig.saveDataFile(files);
    if (save_failed(rig)) return 1;
    const std::string text = read_file((dataDir / rig.session.run.fileName).c_str());

    // Every write makes a new file and keeps it, as a recording does; the
    // order turns each round, so no write always follows the same one.
    Figures f;
    for (int round = 0; round < rounds; ++round) {
        const std::string tag = std::to_string(round);
        const std::function<void()> writes[] = {
            [&] {
                std::snprintf(rig.session.run.fileName, sizeof rig.session.run.fileName, "R240303-%04d.csv", round);
                fill_samples(rig.session);
                const auto start = Clock::now();
                rig.saveDataFile(files);
                f.save.push_back(millis_since(start));
            },
            [&] {
                std::string error;
                const auto start = Clock::now();
                if (files.writeWhole((dataDir / ("B" + tag)).string(), text, error) != vx::WriteResult::Written)
                    std::fprintf(stderr, "writeWhole failed: %s\n", error.c_str());
                f.backend.push_back(millis_since(start));
            },
            [&] { f.plain.push_back(plain_write(dataDir / ("P" + tag), text, false)); },
            [&] { f.plainFlushed.push_back(plain_write(dataDir / ("F" + tag), text, true)); },
        };
        const int count = static_cast<int>(std::size(writes));
        for (int i = 0; i < count; ++i) writes[(round + i) % count]();

        fill_samples(rig.session);
        const auto start = Clock::now();
        const std::string built = vx::data_file_text(rig.session.run, 0);
        f.text.push_back(millis_since(start));
    }
    if (save_failed(rig)) return 1;

    const double save = median(f.save), plain = median(f.plain), flushed = median(f.plainFlushed);
    std::printf("directory: %s\n", dataDir.c_str());
    std::printf("full file: %d samples, %zu bytes, median of %d rounds\n", vx::kFileSamples, text.size(), rounds);
    std::printf("save_data_file, whole:                                   %8.3f ms\n", save);
    std::printf("  building the text (data_file_text):                     %8.3f ms\n", median(f.text));
    std::printf("  the backend's write (temporary file, write, fsync,\n"
                "  rename, directory fsync):                         %8.3f ms\n", median(f.backend));
    std::printf("floor: one plain write flushed (open, write, fsync): %8.3f ms   ratio %.2f (goal <= 3)\n",
                flushed, save / flushed);
    std::printf("one plain write, not flushed (open, write, close):  %8.3f ms   ratio %.2f\n", plain,
                save / plain);
    if (ownDirectory) fs::remove_all(base);
    return 0;
}
