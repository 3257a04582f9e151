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
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "posix/posix_data_files.h"
#include "record/csv_text.h"
#include "record/data_file.h"
#include "record/sample.h"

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

// A full file of a DC x10 run with judgment on: mostly periodic readings,
// every 50th a trigger.
void fill_run(vx::RecordingRun& run) {
    for (int i = 0; i < vx::kFileSamples; ++i) {
        const int32_t reading = (i * 37) % 60000 - 30000;
        run.samples[i] = vx::encode_sample(vx::Sample{reading, false, i % 50 == 0, reading < 0});
    }
    run.sampleCount = vx::kFileSamples;
    run.file.mode = 1;
    run.file.judgment.on = true;
    run.file.judgment.byPolarity = true;
    run.file.judgment.minimum = -100.0f;
    run.file.judgment.maximum = 100.0f;
    run.fileStart = vx::LocalTime{2024, 3, 3, 9, 5, 7};
}

void name_file(vx::RecordingRun& run, const std::string& name) {
    std::snprintf(run.fileName, sizeof run.fileName, "%s", name.c_str());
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

bool save_failed(const vx::SaveOutcome& outcome) {
    if (outcome.result == vx::SaveResult::Written) return false;
    std::fprintf(stderr, "save_data_file failed: %s\n", outcome.problem.c_str());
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

    // On the heap: a file's samples live in it.
    auto run = std::make_unique<vx::RecordingRun>();
    vx::PosixDataFiles files(dataDir.string());
    fill_run(*run);

    // The reference bytes: what save_data_file writes for these samples.
    name_file(*run, "R240303-0905-07.csv");
    if (save_failed(vx::save_data_file(*run, files))) return 1;
    const std::string text = read_file((dataDir / run->fileName).c_str());

    // Every write makes a new file and keeps it, as a recording does; the
    // order turns each round, so no write always follows the same one.
    Figures f;
    bool failed = false;
    for (int round = 0; round < rounds; ++round) {
        const std::string tag = std::to_string(round);
        const std::function<void()> writes[] = {
            [&] {
                char name[32];
                std::snprintf(name, sizeof name, "R240303-%04d.csv", round);
                name_file(*run, name);
                const auto start = Clock::now();
                const vx::SaveOutcome outcome = vx::save_data_file(*run, files);
                f.save.push_back(millis_since(start));
                failed = failed || save_failed(outcome);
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

        const auto start = Clock::now();
        const std::string built = vx::data_file_text(run->file, run->fileStart,
                                                     std::span<const int32_t>(run->samples, run->sampleCount));
        f.text.push_back(millis_since(start));
    }
    if (failed) return 1;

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
