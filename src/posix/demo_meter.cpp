/*
 * Runs the simulated meter as a child process and clears up after it. start makes a private
 * folder, spawns the simulator with its output going to a log there, and polls until the link that
 * stands for the port appears. Once the folder exists, a failing start goes through stop, which
 * relies on child_ and folder_ to know what is left to undo.
 */
#include "posix/demo_meter.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

extern char** environ;

namespace vx {
namespace {

constexpr const char* kSimulator = "vx350-sim";
constexpr int kStartWaitSteps = 100;  // of 50 ms: the simulator opens its terminal at once
constexpr auto kStep = std::chrono::milliseconds(50);

// vx350-sim beside the running program, as installed and as built; else by name in PATH.
std::string simulator_path() {
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length > 0) {
        std::string beside(self, static_cast<size_t>(length));
        // readlink adds no NUL, so the string is built from the length. "/opt/bin/monitor" becomes
        // "/opt/bin/vx350-sim", as the + 1 keeps the slash.
        beside = beside.substr(0, beside.rfind('/') + 1) + kSimulator;
        if (access(beside.c_str(), X_OK) == 0) return beside;
    }
    return kSimulator;
}

std::string text_of(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

DemoMeter::~DemoMeter() { stop(); }

bool DemoMeter::start(std::string& error) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vx350-demo-XXXXXX";
    std::vector<char> folder(pattern.begin(), pattern.end());
    folder.push_back('\0');
    if (!mkdtemp(folder.data())) {
        error = "cannot make a folder for the simulated meter: " + std::string(std::strerror(errno));
        return false;
    }
    folder_ = folder.data();
    link_ = folder_ + "/meter";
    log_ = folder_ + "/simulator.log";

    const std::string program = simulator_path();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The log has to be opened as standard output first, because the next action copies that
    // descriptor to standard error.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    std::vector<std::string> args{program, "--link", link_};
    // argv points into the strings of args, so args must stay unchanged until the spawn has
    // returned.
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const int spawned = posix_spawnp(&child_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        // After a failed spawn the process number is unspecified, and stop would signal a positive
        // one.
        child_ = -1;
        error = "cannot start the simulated meter " + program + ": " + std::strerror(spawned);
        stop();
        return false;
    }
    for (int step = 0; step < kStartWaitSteps; ++step) {
        struct stat status{};
        // lstat looks at the link itself, so its appearance is enough, wherever it points.
        if (lstat(link_.c_str(), &status) == 0) return true;
        int exitStatus = 0;
        // This call has already reaped the child, so child_ is reset before stop could signal a
        // number that may be reused. The log is read first, because stop deletes it.
        if (waitpid(child_, &exitStatus, WNOHANG) == child_) {
            child_ = -1;
            error = "the simulated meter " + program + " ended at its start: " + text_of(log_);
            stop();
            return false;
        }
        std::this_thread::sleep_for(kStep);
    }
    // The 5 s are 100 steps of 50 ms; the text has to follow when either constant changes.
    error = "the simulated meter " + program + " made no port within 5 s";
    stop();
    return false;
}

void DemoMeter::stop() {
    if (child_ > 0) {
        kill(child_, SIGTERM);
        int status = 0;
        waitpid(child_, &status, 0);
        child_ = -1;
    }
    // An empty folder_ means there is nothing to remove, which makes a second stop harmless, such
    // as the destructor's.
    if (folder_.empty()) return;
    unlink(link_.c_str());
    unlink(log_.c_str());
    // rmdir takes only an empty folder, so the link and the log go first.
    rmdir(folder_.c_str());
    folder_.clear();
}

}  // namespace vx
