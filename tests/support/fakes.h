#pragma once
// Fakes of the remaining platform services, and a test context that wires all of them.
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "link/frame.h"
#include "meter/measure_mode.h"
#include "record/clock.h"
#include "record/data_files.h"
#include "session/session.h"
#include "window/launcher.h"
#include "window/window_presenter.h"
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

// Finds the given port, or none.
class ScriptedFinder : public PortFinder {
public:
    explicit ScriptedFinder(std::optional<std::string> port) : port(std::move(port)) {}
    bool findMeterPort(std::string& deviceName) override {
        if (port) deviceName = *port;
        return port.has_value();
    }
    std::optional<std::string> port;
};

// Runs the parse of one batch directly, as a read tick does.
void parse_batch(Session& session, const std::vector<uint8_t>& bytes);

// The window without a display on a session whose services are fakes: the
// real presenter drives the controls, and the controls deliver the user's gestures.
struct TestRig {
    OpLog log;
    FakeUi ui{&log};
    FakeSerial com{&log};
    FixedClock clock;
    MemoryFiles files;
    FakeLauncher launcher;
    // On the heap: a file's samples live in it.
    std::unique_ptr<Session> owned;
    Session& session = *owned;
    WindowPresenter presenter{session, ui, files, launcher};

    // `observer`: what the session tells goes there too.
    explicit TestRig(SessionObserver* observer = nullptr);
    // Puts bytes on the input queue and runs ticks until a read tick has parsed them.
    void receive(const std::vector<uint8_t>& bytes);
    void parse(const std::vector<uint8_t>& bytes) {
        parse_batch(session, bytes);
        presenter.showChanges();
    }
    // A meter that is on and ready in the mode, its readings flowing.
    void meterReady(uint8_t mode = 0);
};

// Records every event of a session, for tests that look at what it tells.
struct EventLog : SessionObserver {
    std::vector<std::string> events;
    std::vector<ResultRecord> samples, captures, files;  // files: as begun and as written
    std::vector<std::string> written, failed, notices;
    std::vector<RunEnd> runEnds;
    std::vector<RunState> runStates;
    void sampleStored(const ResultRecord& record) override { samples.push_back(record); }
    void fileStarted(const ResultRecord& file) override { files.push_back(file); }
    void fileWritten(const FileWritten& w) override {
        written.push_back(w.record.dataFile);
        files.push_back(w.record);
    }
    void runStateChanged(RunState state) override { runStates.push_back(state); }
    void fileFailed(const FileFailed& f) override { failed.emplace_back(f.path); }
    void runEnded(RunEnd why) override { runEnds.push_back(why); }
    void captureJudged(const ResultRecord& record) override { captures.push_back(record); }
    void notice(const Notice& n) override { notices.push_back(std::string(n.title) + ": " + std::string(n.text)); }
};

// The data file's text of samples with the settings given, started at the fixed clock's time.
std::string file_text(const FileSettings& file, std::initializer_list<int32_t> samples);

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
