#pragma once
// Fakes of the remaining platform services, and a test context that wires all of them.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/data_files.h"
#include "platform/launcher.h"
#include "session/session.h"
#include "session/window_settings.h"
#include "tests/support/fake_serial.h"
#include "tests/support/fake_ui.h"
#include "window/control_ids.h"

namespace vx::test {

class FixedClock : public Clock {
public:
    LocalTime time{2024, 3, 3, 9, 5, 7};
    LocalTime now() override { return time; }
};

// Data files in memory.
class MemoryFiles : public DataFiles {
public:
    std::string directory = "/data/VX-350lab";
    std::map<std::string, std::string> files;
    std::set<std::string> directories;
    bool failMakeDirectory = false;
    bool failWrite = false;
    OpLog* log = nullptr;  // when set, each write is logged as "write <path>"
    std::string dataDirectory() override { return directory; }
    std::string join(const std::string& dir, const std::string& name) override { return dir + "/" + name; }
    bool exists(const std::string& path) override { return files.count(path) || directories.count(path); }
    bool makeDirectory(const std::string& dir, std::string& error) override {
        if (failMakeDirectory) { error = "Not a directory"; return false; }
        directories.insert(dir);
        return true;
    }
    bool writeWhole(const std::string& path, std::string_view bytes, std::string& error) override {
        if (log) log->add("write " + path);
        if (failWrite) { error = "No space left on device"; return false; }
        files[path] = std::string(bytes);
        return true;
    }
};

class FakeLauncher : public Launcher {
public:
    bool installed = true;
    std::string program = "/usr/bin/localc";
    std::vector<std::string> leading;
    int launchResult = 0;
    std::vector<std::pair<std::string, std::vector<std::string>>> launches;
    bool findSpreadsheet(std::string& prog, std::vector<std::string>& args) override {
        if (!installed) return false;
        prog = program, args = leading;
        return true;
    }
    int launch(const std::string& prog, const std::vector<std::string>& args) override {
        launches.emplace_back(prog, args);
        return launchResult;
    }
};

// A fresh monitor with fakes behind it and the window loaded.
struct TestRig {
    OpLog log;
    FakeUi ui{&log};
    FakeSerial com{&log};
    FixedClock clock;
    MemoryFiles files;
    FakeLauncher launcher;
    WindowRunSettings settings{ui};
    // On the heap: a file's samples live in it.
    std::unique_ptr<Session> owned;
    Session& session = *owned;

    // `observer`: what the session tells goes there too.
    explicit TestRig(SessionObserver* observer = nullptr);
    // What a data file written now would show besides its samples.
    FileSettings fileSettings() { return {settings.current(), session.meter.mode, session.trigger.byPolarity}; }
    void saveDataFile(DataFiles& to);
    void saveDataFile() { saveDataFile(files); }
    // Puts bytes on the input queue and runs ticks until a read tick has parsed them.
    void receive(const std::vector<uint8_t>& bytes);
    // Runs the parse of one batch directly, as a read tick does.
    void parse(const std::vector<uint8_t>& bytes);
};

// A whole meter frame with its check byte.
std::vector<uint8_t> meterFrame(uint8_t type, uint8_t data1, uint8_t data2);
std::vector<uint8_t> statusFrame(uint8_t flags, uint8_t errorCode = 0);
std::vector<uint8_t> readingFrame(int16_t value, bool x1Range = false);
std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b);

}  // namespace vx::test
