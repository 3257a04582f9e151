#pragma once
// Fakes of the remaining platform services, and a test context that wires all of them.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "link/frame.h"
#include "meter/measure_mode.h"
#include "record/clock.h"
#include "record/data_files.h"
#include "window/launcher.h"
#include "session/session.h"
#include "window/window_settings.h"
#include "tests/support/fake_serial.h"
#include "tests/support/fake_ui.h"
#include "tests/support/memory_files.h"
#include "window/control_ids.h"

namespace vx::test {

class FixedClock : public Clock {
public:
    LocalTime time{2024, 3, 3, 9, 5, 7};
    LocalTime now() override { return time; }
};

class FakeLauncher : public Launcher {
public:
    bool installed = true;
    std::string program = "/usr/bin/localc";
    std::vector<std::string> leading;
    bool launchFails = false;
    std::string launchError = "execv: No such file or directory";
    std::vector<std::pair<std::string, std::vector<std::string>>> launches;
    bool findSpreadsheet(std::string& prog, std::vector<std::string>& args) override {
        if (!installed) return false;
        prog = program, args = leading;
        return true;
    }
    bool launch(const std::string& prog, const std::vector<std::string>& args, std::string& error) override {
        launches.emplace_back(prog, args);
        if (launchFails) error = launchError;
        return !launchFails;
    }
};

// Runs the parse of one batch directly, as a read tick does.
void parse_batch(Session& session, const std::vector<uint8_t>& bytes);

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
    // Writes the run's samples with the file settings as they stand now.
    void saveDataFile(DataFiles& to);
    void saveDataFile() { saveDataFile(files); }
    // Puts bytes on the input queue and runs ticks until a read tick has parsed them.
    void receive(const std::vector<uint8_t>& bytes);
    void parse(const std::vector<uint8_t>& bytes) { parse_batch(session, bytes); }
};

// Status flags of a meter that is on, in the given mode.
inline uint8_t onFlags(uint8_t mode = MODE_DC_X1, uint8_t extra = 0) {
    return static_cast<uint8_t>(STATUS_POWER | mode << STATUS_MODE_SHIFT | extra);
}

// A whole meter frame with its check byte.
std::vector<uint8_t> meterFrame(uint8_t type, uint8_t data1, uint8_t data2);
std::vector<uint8_t> statusFrame(uint8_t flags, uint8_t errorCode = 0);
std::vector<uint8_t> readingFrame(int16_t value, bool x1Range = false);
std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b);

}  // namespace vx::test
