#pragma once
// The programs a benchmark starts: spawned with their output on a pipe or in
// a file, their CPU time and peak memory from wait4; the figures they print;
// the samples of the data files they write; and the simulated meter on a
// pseudo-terminal.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace vx::bench {

struct Finished {
    std::string out;
    int status = -1;
    rusage usage{};
    double peakMb() const { return usage.ru_maxrss / 1024.0; }
    double cpuSeconds() const {
        const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
        return seconds(usage.ru_utime) + seconds(usage.ru_stime);
    }
    bool endedWell() const { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }
};

// Where a started program's standard streams go.
struct Streams {
    std::string errorFile;   // standard error; empty: the benchmark's
    std::string outputFile;  // standard output; empty: a pipe, read by finish()
    std::string inputFile;   // standard input; empty: /dev/null
    bool inputPipe = false;  // standard input a pipe for write()

    Streams& errorsTo(std::string file) { return errorFile = std::move(file), *this; }
    Streams& outputTo(std::string file) { return outputFile = std::move(file), *this; }
    Streams& inputFrom(std::string file) { return inputFile = std::move(file), *this; }
    Streams& writtenTo() { return inputPipe = true, *this; }
};

// A program started with `settings` ("NAME=VALUE") put before the environment.
class Child {
public:
    explicit Child(std::vector<std::string> args, Streams streams = {}, std::vector<std::string> settings = {}) {
        int outFds[2] = {-1, -1}, inFds[2] = {-1, -1};
        if (streams.outputFile.empty() && pipe(outFds) != 0) return;
        if (streams.inputPipe && pipe(inFds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (streams.outputFile.empty()) {
            posix_spawn_file_actions_adddup2(&actions, outFds[1], STDOUT_FILENO);
            posix_spawn_file_actions_addclose(&actions, outFds[0]);
        } else {
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, streams.outputFile.c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0644);
        }
        if (streams.inputPipe) {
            posix_spawn_file_actions_adddup2(&actions, inFds[0], STDIN_FILENO);
            posix_spawn_file_actions_addclose(&actions, inFds[1]);
        } else {
            const std::string input = streams.inputFile.empty() ? "/dev/null" : streams.inputFile;
            posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input.c_str(), O_RDONLY, 0);
        }
        if (!streams.errorFile.empty())
            posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, streams.errorFile.c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<char*> argv, envp;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& setting : settings) envp.push_back(setting.data());
        for (char** e = environ; *e; ++e) envp.push_back(*e);
        envp.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        if (outFds[1] >= 0) close(outFds[1]);
        if (inFds[0] >= 0) close(inFds[0]);
        out_ = outFds[0];
        in_ = inFds[1];
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() {
        if (pid_ > 0) signal(SIGKILL), finish();
    }
    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    void signal(int number) const {
        if (pid_ > 0) kill(pid_, number);
    }
    bool write(const std::string& text) const {
        return in_ >= 0 && ::write(in_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    }
    // Reads its output to the end and waits for it.
    Finished finish() {
        Finished f;
        if (in_ >= 0) close(in_), in_ = -1;
        char buffer[4096];
        if (out_ >= 0) {
            for (ssize_t n; (n = read(out_, buffer, sizeof buffer)) > 0;) f.out.append(buffer, static_cast<size_t>(n));
            close(out_), out_ = -1;
        }
        if (pid_ > 0) wait4(pid_, &f.status, 0, &f.usage);
        pid_ = -1;
        return f;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1, in_ = -1;
};

// True when it ended with status 0; else says so, naming it by `what`.
inline bool ended_well(const Finished& f, const char* what) {
    if (f.endedWell()) return true;
    std::fprintf(stderr, "%s: %s ended with status %d\n", program_invocation_short_name, what, f.status);
    return false;
}

// The number after `key` in a program's output; negative when it is missing.
inline double figure(const std::string& out, const std::string& key) {
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(key + " ", 0) == 0) return std::atof(line.c_str() + key.size() + 1);
    return -1;
}

inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The "Data Counts:" of the data files a run wrote.
inline long samples_written(const std::filesystem::path& dir) {
    long samples = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(entry.path());
        for (std::string line; std::getline(in, line);)
            if (line.rfind("Data Counts:,", 0) == 0) samples += std::atol(line.c_str() + 13);
    }
    return samples;
}

inline bool wait_for(const std::filesystem::path& path) {
    for (int tries = 0; tries < 100 && !std::filesystem::exists(path); ++tries) usleep(50000);
    return std::filesystem::exists(path);
}

// The simulated meter (`program`) on a link `name` in `work`, stopped when this goes.
class SimulatedMeter {
public:
    SimulatedMeter(const std::string& program, const std::filesystem::path& work, const std::string& name)
        : link_(work / name),
          sim_({program, "--link", link_.string(), "--log", (work / (name + ".log")).string()},
               Streams().errorsTo((work / (name + ".err")).string())) {}
    ~SimulatedMeter() {
        sim_.signal(SIGTERM);
        sim_.finish();
    }
    bool ready() const { return sim_.started() && wait_for(link_); }
    const std::filesystem::path& link() const { return link_; }

private:
    std::filesystem::path link_;
    Child sim_;
};

}  // namespace vx::bench
