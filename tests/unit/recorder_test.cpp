// The recorder on the fakes and the meter model: it runs the window's run on
// the session's commands, waits for the meter, and ends as its options, a
// signal or the meter say.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "link/frame.h"
#include "console/console.h"
#include "console/recorder.h"
#include "publish/collector_messages.h"
#include "store/sqlite_store.h"
#include "publish/station_publisher.h"
#include "record/data_file_reader.h"
#include "record/sample.h"
#include "tests/support/fake_outbox.h"
#include "tests/support/fakes.h"
#include "tests/support/memory_results_log.h"
#include "tests/unit/model_line.h"

namespace vx::test {
namespace {

// The end of the end line of a run without captures.
const std::string kNoCaptures = "; 0 captures, OK 0, NG 0, yield \u2014";

// Keeps the three kinds of line apart, so a test can tell whether something was said as an error
// or only as a note.
struct ConsoleLog : Console {
    std::vector<std::string> errors, notes, statuses;
    void error(std::string_view line) override { errors.emplace_back(line); }
    void note(std::string_view line) override { notes.emplace_back(line); }
    void status(std::string_view line) override { statuses.emplace_back(line); }
};

// The device name is filled in either way; only the returned flag says whether a port was found.
// Clearing present keeps a lost meter away.
struct FakeFinder : PortFinder {
    bool present = true;
    bool findMeterPort(std::string& device) override {
        device = "/dev/ttyUSB0";
        return present;
    }
};

// As the recorder is built from the result in an initialiser list, a refused option is recorded as
// a failure and the rig is still built.
RecordOptions options_of(const std::vector<std::string>& args) {
    RecordOptions options;
    std::string error;
    EXPECT_EQ(read_record_options(args, options, error), OptionsRead::Fine) << error;
    return options;
}

// The default meter of the rigs. Cases that need another mode, an error or a meter that starts
// switched off change a copy of it.
sim::SimOptions counting_meter() {
    sim::SimOptions meter;
    meter.counter = true;
    return meter;
}

// Takes each line and reports success, so the text holds the complete stream, header line
// included.
struct MemoryStream : RecordStream {
    std::string text;
    bool write(std::string_view line, std::string&) override {
        text += line;
        return true;
    }
};

// The recorder with the meter model on a fake port, a tick at a time. Its
// records go to a results log, its stream and a station's outbox in memory.
struct RecorderRig {
    // Pass sharedFolder to let two rigs write into one folder, and a runTag to tell their runs
    // apart; otherwise the rig uses files of its own. The members are initialised in the order in
    // which they are declared below, not in the order of this list.
    explicit RecorderRig(const std::vector<std::string>& args, const sim::SimOptions& meter = counting_meter(),
                         MemoryFiles* sharedFolder = nullptr, std::string runTag = {})
        : options(options_of(args)), line(meter, com), files(sharedFolder ? *sharedFolder : ownFiles),
          recorder{options, {com, clock, files, finder, console, &results, &stream, {&publisher}, std::move(runTag)}} {
        // Far above the number of messages of the longest run here, about twelve thousand samples,
        // so the capacity has no part in the results.
        outbox.capacity = 1 << 30;
    }

    bool start() { return recorder.start(); }
    // Time moves first, so that the line and the recorder see the same moment. The line is served
    // before and after the recorder: calls made outside a tick, such as capture() or stop(), need
    // an afterTick() of their own.
    void tick() {
        now += kTickMs;
        line.beforeTick(now);
        recorder.tick(now);
        line.afterTick();
    }
    // Ticks until `done` holds or the recorder has finished; false after `limit` ticks.
    template <typename Done>
    bool tickUntil(Done done, int limit = 1000) {
        // The condition is tested before each tick and once more at the end, so it also counts
        // when the last tick or the end of the recorder fulfils it. A condition that stays false
        // simply runs the given number of ticks.
        for (int n = 0; n < limit && !recorder.finished(); ++n) {
            if (done()) return true;
            tick();
        }
        return done();
    }
    // Asks for the end first, so the session is not consulted once the recorder has finished.
    bool recording() { return !recorder.finished() && recorder.session().recording(); }
    std::vector<std::string> fileNames() const {
        std::vector<std::string> names;
        // Without a slash rfind gives npos, and adding one wraps to 0, which leaves the whole path
        // as the name.
        for (const auto& [path, text] : files.files) names.push_back(path.substr(path.rfind('/') + 1));
        return names;
    }

    RecordOptions options;
    FakeSerial com;
    ModelLine line;
    ConsoleLog console;
    FixedClock clock;
    MemoryFiles ownFiles;
    // Refers either to ownFiles or to the folder passed in, which then has to outlive the rig.
    MemoryFiles& files;
    FakeFinder finder;
    MemoryResultsLog results;
    MemoryStream stream;
    FakeOutbox outbox;
    StationPublisher publisher{outbox, "line-1", clock, [](const std::string&, bool) {}, 1 << 30};
    // Declared behind the services it is built from, so they exist before it and are destroyed
    // after it.
    Recorder recorder;
    int64_t now = 0;
};

// What the recorder did after a tick, for the window's user to do the same.
struct Acts {
    // Several of these can hold for one tick, such as setUp with record, or capture with close;
    // record and stop exclude each other.
    bool setUp = false, zero = false, record = false, stop = false, capture = false, close = false;
};

// Runs the recorder to its end, a capture after each of `captureTicks` ticks of the run.
std::vector<Acts> run_to_end(RecorderRig& r, const std::vector<int>& captureTicks) {
    std::vector<Acts> acts;
    int runTicks = 0;
    bool setUp = false;
    // The cap keeps a recorder that does not end from hanging the test; callers assert afterwards
    // that it finished.
    while (!r.recorder.finished() && acts.size() < 2000) {
        // Recording and the send guard are noted before the tick, because the acts are worked out
        // from what the tick changed.
        const bool wasRecording = r.recording();
        const auto guardBefore = r.recorder.session().link().sendGuardTicks;
        r.tick();
        Acts a;
        a.close = r.recorder.finished();
        a.record = !wasRecording && r.recording();
        // A run that ends at its last sample ends in the tick that stored it.
        a.stop = wasRecording && !r.recording();
        // The recorder does not say when it sends ZERO, so it is inferred: outside a run, a send
        // guard that rises means a command went out. A tick that starts the run is left out, and
        // so is the final one, where the session is no longer asked.
        a.zero = !wasRecording && !a.record && !a.close && r.recorder.session().link().sendGuardTicks > guardBefore;
        // The settings belong to the first act, whichever it is, so that with --zero they are
        // already entered before the ZERO command.
        a.setUp = (a.zero || a.record) && !setUp;
        setUp = setUp || a.setUp;
        // The counter stands behind the &&, so it advances only in ticks that end with the run
        // going: tick 1 is the one that started it.
        if (r.recording() && std::count(captureTicks.begin(), captureTicks.end(), ++runTicks)) {
            r.recorder.capture();
            r.line.afterTick();
            a.capture = true;
            // Read again because a capture can be the last sample asked for and finish the
            // recorder outside a tick. In that case stop stays unset, and closing the window ends
            // its run.
            a.close = r.recorder.finished();
        }
        acts.push_back(a);
    }
    return acts;
}

// The window's user doing what the recorder did, at the same ticks, on a
// meter of its own that sends the same frames.
struct WindowReplay {
    explicit WindowReplay(const sim::SimOptions& meter) : line(meter, rig.com) {}

    // The acts follow the window's own tick, in the order settings, ZERO, record, capture, close.
    // Each entry takes exactly one tick, so both meters have sent the same frames whenever an act
    // is repeated.
    void replay(const std::vector<Acts>& acts, const RecordOptions& options) {
        FakeUi& ui = rig.ui;
        for (const Acts& a : acts) {
            now += kTickMs;
            line.beforeTick(now);
            ui.tick();
            if (a.setUp) setUp(options);
            if (a.zero) ui.commit(SW_ZERO);
            // One switch both starts and stops a run, and at most one of the two flags is set for
            // a tick.
            if (a.record || a.stop) ui.commit(SW_RECORD);
            if (a.capture) ui.keyPress(kTriggerKeyCode);
            if (a.close) ui.close();
            // Comes after the acts, as in the recorder's rig, where the line is served once the
            // recorder has acted.
            line.afterTick();
        }
    }
    // The run's settings entered in the window as the options give them.
    void setUp(const RecordOptions& o) {
        FakeUi& ui = rig.ui;
        if (o.run.triggerOnly) ui.toggleBox(CHECK_TRIG_ONLY);
        else ui.enterValue(NUM_RECORD_CYCLE, o.run.cycleSeconds);
        // Polarity and the judgment are switched on before the limits are entered: the case -1:1.5
        // has a minimum below zero, which is taken only when judging by polarity.
        if (o.judgment.byPolarity) ui.toggleBox(OPTION_POLARITY);
        if (o.judgment.on) {
            ui.toggleBox(CHECK_JUDGMENT);
            ui.enterValue(NUM_MIN, o.judgment.minimum);
            ui.enterValue(NUM_MAX, o.judgment.maximum);
        }
        if (!o.run.triggerOnly) ui.commit(SW_TRIGGER);
    }

    TestRig rig;
    // Built on the rig's port, so it has to be declared below the rig.
    ModelLine line;
    int64_t now = 0;
};

// The recorder runs first and its acts are noted tick by tick; then a window with a meter model of
// its own repeats them. Any difference in timing, settings or formatting shows up as a difference
// between the two files.
TEST(Recorder, WritesTheFileTheWindowWritesForTheSameFrames) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::vector<int> captureTicks;  // after these ticks of the run, a capture
    };
    const Case cases[] = {
        {"every 0.1 s", {"--cycle", "0.1", "--duration", "4s"}, {}},
        {"every 0.5 s, judged, captures between",
         {"--cycle", "0.5", "--judge", "1.5:2.5", "--duration", "3s"}, {7, 12}},
        {"after ZERO", {"--zero", "--cycle", "0.2", "--samples", "12"}, {}},
        {"captures only, by polarity", {"--trigger-only", "--judge", "-1:1.5", "--polarity", "--samples", "3"},
         {5, 9, 20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecorderRig recorder(c.args);
        ASSERT_TRUE(recorder.start());
        const std::vector<Acts> acts = run_to_end(recorder, c.captureTicks);
        // run_to_end also returns when it reaches its cap, so this has to be checked before the
        // files are compared.
        ASSERT_TRUE(recorder.recorder.finished());
        EXPECT_EQ(recorder.recorder.exitStatus(), kExitDone);
        ASSERT_EQ(recorder.files.files.size(), 1u);

        WindowReplay window(counting_meter());
        window.replay(acts, recorder.options);

        ASSERT_EQ(window.rig.files.files.size(), 1u);
        const std::string& recorded = recorder.files.files.begin()->second;
        EXPECT_EQ(recorded, window.rig.files.files.begin()->second);
        // Two files without samples would be equal too; a third row shows that something was
        // recorded.
        EXPECT_NE(recorded.find("\n 3, "), std::string::npos) << recorded;
        // Both verdicts must occur, so the limits really divide the readings and the comparison
        // covers OK as well as NG rows.
        if (recorder.options.judgment.on) {
            EXPECT_NE(recorded.find(" OK "), std::string::npos) << recorded;
            EXPECT_NE(recorded.find(" NG "), std::string::npos) << recorded;
        }
        // The files could agree although the meter was sent different commands, so the codes it
        // heard are compared as well.
        EXPECT_EQ(recorder.line.codesHeard(), window.line.codesHeard());
    }
}

// At a 0.1 s cycle the samples take the first and second reading of a batch
// in turn: the run starts once a batch has brought two.
TEST(Recorder, StartsWhenTheReadingsFlowSoThatNoSampleIsALeftover) {
    // The two starts differ in how the first readings arrive: a meter that is already on, and one
    // switched on by its own key after the recorder has started.
    for (const bool startOn : {true, false}) {
        SCOPED_TRACE(startOn ? "on from the start" : "switched on later");
        sim::SimOptions meter = counting_meter();
        meter.startOn = startOn;
        RecorderRig r({"--cycle", "0.1", "--samples", "20"}, meter);
        ASSERT_TRUE(r.start());
        if (!startOn) r.line.press(CMD_POWER);
        ASSERT_TRUE(r.tickUntil([&] { return r.recorder.finished(); }));

        ASSERT_EQ(r.files.files.size(), 1u);
        const std::string& text = r.files.files.begin()->second;
        // No row may hold the value 0.0. Finding row 20 as well shows that its absence is not owed
        // to a file that ended early.
        EXPECT_EQ(text.find(" , 0.0 ,"), std::string::npos) << text;
        EXPECT_NE(text.find("\n 20, N , "), std::string::npos) << text;
    }
}

TEST(Recorder, WaitsOnceForAMeterSwitchedOffThenRecordsWhenItIsOn) {
    sim::SimOptions meter = counting_meter();
    meter.startOn = false;
    RecorderRig r({"--samples", "3"}, meter);
    ASSERT_TRUE(r.start());
    // The condition is never true, so this just lets 30 ticks pass; the result is of no interest.
    r.tickUntil([] { return false; }, 30);
    // The whole list is compared, so a note repeated at each tick would fail here.
    EXPECT_EQ(r.console.notes, std::vector<std::string>{"waiting for the meter to be switched on…"});
    EXPECT_TRUE(r.files.files.empty());

    r.line.press(CMD_POWER);
    ASSERT_TRUE(r.tickUntil([&] { return r.recorder.finished(); }));

    EXPECT_EQ(r.recorder.exitStatus(), kExitDone);
    EXPECT_EQ(r.recorder.samplesStored(), 3);
    EXPECT_EQ(r.files.files.size(), 1u);
    // Further notes follow once the run begins, so only the first is looked at now.
    EXPECT_EQ(r.console.notes.front(), "waiting for the meter to be switched on…");
    EXPECT_EQ(r.console.errors, std::vector<std::string>{});
}

TEST(Recorder, WithoutWaitingAMeterOffOrInErrorEndsWithNothingRecorded) {
    struct Case {
        const char* name;
        bool on;
        int errorCode;
        std::string error;
    };
    const Case cases[] = {
        {"switched off", false, 0, "the meter is switched off"},
        {"in error", true, 3, "the meter reports error 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim::SimOptions meter = counting_meter();
        meter.startOn = c.on;
        // The first number is the error code, the second the time in milliseconds from which the
        // meter reports it; 0 means from the start.
        meter.errorCode = {c.errorCode, 0};
        RecorderRig r({"--no-wait"}, meter);
        ASSERT_TRUE(r.start());
        ASSERT_TRUE(r.tickUntil([&] { return r.recorder.finished(); }, 50));

        EXPECT_EQ(r.recorder.exitStatus(), kExitError);
        EXPECT_EQ(r.console.errors, std::vector<std::string>{c.error});
        EXPECT_TRUE(r.files.files.empty());
        // No command may reach a meter that is not going to be recorded, not even the one that
        // holds off its automatic power-off.
        EXPECT_TRUE(r.line.codesHeard().empty());
        EXPECT_FALSE(r.com.isOpen);
    }
}

// These options pass the command line on their own, as 0:500 lies within 0 to 3000. Only the
// meter's first status shows that DC x10 ends at 300.00, so the refusal comes after start() has
// succeeded, but still with the status for wrong usage.
TEST(Recorder, OptionsThatDoNotFitTheMetersModeEndBeforeTheRunStarts) {
    struct Case {
        sim::MeterMode mode;
        std::vector<std::string> args;
        std::string error;
    };
    const Case cases[] = {
        {sim::MeterMode::DcX10, {"--judge", "0:500"},
         "--judge: in DC x10 the limits go from 0.00 to 300.00 mT in steps of 0.01 mT, got '0:500'"},
        {sim::MeterMode::DcX1, {"--judge", "10.05:20"},
         "--judge: in DC x1 the limits go from 0.0 to 3000.0 mT in steps of 0.1 mT, got '10.05:20.00'"},
        {sim::MeterMode::Ac, {"--judge", "0:10", "--polarity"}, "--polarity: judges DC only, and the meter measures AC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        sim::SimOptions meter = counting_meter();
        meter.mode = c.mode;
        RecorderRig r(c.args, meter);
        ASSERT_TRUE(r.start());
        ASSERT_TRUE(r.tickUntil([&] { return r.recorder.finished(); }, 50));

        EXPECT_EQ(r.recorder.exitStatus(), kExitUsage);
        EXPECT_EQ(r.console.errors, std::vector<std::string>{c.error});
        EXPECT_TRUE(r.files.files.empty());
        EXPECT_TRUE(r.line.codesHeard().empty());
    }
}

// start() still succeeds, because the folder is tried only when the run is about to begin. The
// refusal then has to come before any command goes to the meter and before a file exists.
TEST(Recorder, AFolderThatCannotTakeAFileEndsWithoutARun) {
    RecorderRig r({"--cycle", "0.1", "--samples", "5"});
    r.files.failMakeDirectory = true;
    ASSERT_TRUE(r.start());
    ASSERT_TRUE(r.tickUntil([&] { return r.recorder.finished(); }, 100));

    EXPECT_EQ(r.recorder.exitStatus(), kExitError);
    ASSERT_EQ(r.console.errors.size(), 1u);
    // Matching at position 0 fixes the beginning of the message and leaves its ending open.
    EXPECT_EQ(r.console.errors[0].rfind("Data folder not usable: No recording was started: the data folder "
                                        "/data/VX-350lab cannot take a file. Not a directory",
                                        0),
              0u)
        << r.console.errors[0];
    EXPECT_TRUE(r.files.files.empty());
    EXPECT_TRUE(r.line.codesHeard().empty()) << "no command went to the meter";
    EXPECT_FALSE(r.com.isOpen);
}

// Both ends save the file, but they differ in status and channel: switching the meter off is a
// normal end told as a note, a meter error ends with status 1 and is told as an error.
TEST(Recorder, ARunTheMeterEndsIsSavedAndEndsTheProgram) {
    struct Case {
        const char* name;
        int errorAtMs;  // 0: the meter is switched off instead
        int status;
        std::string said;
    };
    const Case cases[] = {
        {"switched off", 0, kExitDone, "the meter was switched off: the run has ended"},
        {"an error", 2000, kExitError, "the meter reports error 7: the run has ended"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim::SimOptions meter = counting_meter();
        if (c.errorAtMs) meter.errorCode = {7, c.errorAtMs};
        RecorderRig r({"--cycle", "0.1"}, meter);
        ASSERT_TRUE(r.start());
        // Waits for some samples first, so there is a run to be saved when the meter ends it.
        ASSERT_TRUE(r.tickUntil([&] { return r.recorder.samplesStored() >= 5; }));
        if (!c.errorAtMs) r.line.press(CMD_POWER);
        ASSERT_TRUE(r.tickUntil([&] { return r.recorder.finished(); }, 100));

        EXPECT_EQ(r.recorder.exitStatus(), c.status);
        // The expected status decides which list must hold the message, so one said on the wrong
        // channel is not found.
        const auto& said = c.status == kExitDone ? r.console.notes : r.console.errors;
        EXPECT_NE(std::find(said.begin(), said.end(), c.said), said.end());
        ASSERT_EQ(r.files.files.size(), 1u);
        EXPECT_NE(r.files.files.begin()->second.find("Data Counts:," + std::to_string(r.recorder.samplesStored())),
                  std::string::npos);
        EXPECT_FALSE(r.com.isOpen);
    }
}

TEST(Recorder, TheEndSummaryGivesTheFiguresOfTheLotWithWhoJudged) {
    RecorderRig r({"--trigger-only", "--judge", "0:3000", "--samples", "3", "--lot", "L-9", "--operator", "Ann",
                   "--meter", "VX-0042"});
    ASSERT_TRUE(r.start());
    // With limits from 0 to 3000 each of the three captures is OK, which gives a yield of 100.0 %,
    // and the third ends the run through --samples 3.
    run_to_end(r, {2, 4, 6});
    ASSERT_TRUE(r.recorder.finished());
    const std::string& end = r.console.notes.back();
    EXPECT_NE(end.find("; 3 captures, OK 3, NG 0, yield 100.0 %; operator Ann, meter VX-0042\n"
                       "lot L-9, DCx1, by magnitude 0.0 to 3000.0 mT: 3 captures, OK 3, NG 0, yield 100.0 %, mean "),
              std::string::npos)
        << end;
    // Only the presence of these figures is checked, since their values depend on the readings the
    // model happens to send.
    EXPECT_NE(end.find(", Pp "), std::string::npos) << end;
    EXPECT_NE(end.find(", Cpk "), std::string::npos) << end;
}

TEST(Recorder, AStopSavesTheRunAndGivesTheMeterItsAutomaticPowerOffBack) {
    RecorderRig r({"--cycle", "0.1"});
    ASSERT_TRUE(r.start());
    ASSERT_TRUE(r.tickUntil([&] { return r.recorder.samplesStored() >= 8; }));
    // While the run is going the meter must not switch itself off: the recorder has sent
    // CMD_AUTO_OFF once by now.
    ASSERT_TRUE(r.line.meter.statusFlags() & STATUS_AUTO_OFF_DISABLED);

    r.recorder.stop();
    // stop() acts outside a tick, so the line has to be served by hand before the codes are read.
    r.line.afterTick();

    EXPECT_TRUE(r.recorder.finished());
    EXPECT_EQ(r.recorder.exitStatus(), kExitDone);
    // The same code switches both ways: the first one turned the automatic power-off off, the
    // second turns it on again. A missing second code would leave the meter changed after the run.
    EXPECT_EQ(r.line.codesHeard(), (std::vector<uint8_t>{CMD_AUTO_OFF, CMD_AUTO_OFF}));
    EXPECT_FALSE(r.line.meter.statusFlags() & STATUS_AUTO_OFF_DISABLED);
    ASSERT_EQ(r.files.files.size(), 1u);
    EXPECT_NE(r.files.files.begin()->second.find("Data Counts:," + std::to_string(r.recorder.samplesStored()) + ","),
              std::string::npos);
    EXPECT_FALSE(r.com.isOpen);
}

// Silence is the only sign of the loss here: the port stays open on the fake, and the recorder
// itself has to give up and close it. The samples so far are saved, and the status differs from
// that of other errors so that a caller can tell them apart.
TEST(Recorder, ALostLinkIsSavedAndEndsWithItsOwnStatus) {
    RecorderRig r({"--cycle", "0.1"});
    ASSERT_TRUE(r.start());
    ASSERT_TRUE(r.tickUntil([&] { return r.recorder.samplesStored() >= 5; }));

    r.line.connected = false;
    ASSERT_TRUE(r.tickUntil([&] { return r.recorder.finished(); }, 50));

    EXPECT_EQ(r.recorder.exitStatus(), kExitLinkLost);
    EXPECT_EQ(r.console.errors, std::vector<std::string>{"the link to the meter was lost: the meter fell silent"});
    ASSERT_EQ(r.files.files.size(), 1u);
    EXPECT_FALSE(r.com.isOpen);
}

TEST(Recorder, WithReconnectAMeterThatComesBackGoesOnInAContinuationFile) {
    RecorderRig r({"--cycle", "0.1", "--reconnect", "--samples", "30"});
    ASSERT_TRUE(r.start());
    ASSERT_TRUE(r.tickUntil([&] { return r.recorder.samplesStored() >= 10; }));

    r.line.connected = false;
    // Without a port to be found the recorder has nothing to reopen, so it stays in its waiting
    // state until the test brings the meter back.
    r.finder.present = false;
    ASSERT_TRUE(r.tickUntil([&] { return !r.com.isOpen; }, 50));
    // Taken after the port was closed, so it includes samples stored between the break and its
    // discovery.
    const int64_t storedBeforeLoss = r.recorder.samplesStored();
    r.tickUntil([] { return false; }, 20);
    // With --reconnect the loss must not end the program, even after a further 20 ticks without a
    // meter.
    EXPECT_FALSE(r.recorder.finished());
    EXPECT_FALSE(r.com.isOpen);

    r.clock.time.second += 5;  // the new file is begun later
    r.line.connected = true;
    r.finder.present = true;
    ASSERT_TRUE(r.tickUntil([&] { return r.recorder.finished(); }));

    EXPECT_EQ(r.recorder.exitStatus(), kExitDone);
    EXPECT_EQ(r.recorder.samplesStored(), 30);
    EXPECT_EQ(r.fileNames(), (std::vector<std::string>{"C240303-0905-12.csv", "R240303-0905-07.csv"}));
    // The new file holds only the rest: had 12 samples been stored before the loss, it would say
    // 18. Together the two files give the 30 asked for.
    EXPECT_NE(r.files.files["/data/VX-350lab/C240303-0905-12.csv"].find(
                  "Data Counts:," + std::to_string(30 - storedBeforeLoss) + ","),
              std::string::npos);
    const auto& notes = r.console.notes;
    EXPECT_NE(std::find(notes.begin(), notes.end(), "waiting for the meter to come back…"), notes.end());
    const std::string back = "the meter is back on /dev/ttyUSB0; the recording goes on in a new file";
    EXPECT_NE(std::find(notes.begin(), notes.end(), back), notes.end());
    EXPECT_NE(std::find(notes.begin(), notes.end(), "recording into /data/VX-350lab/C240303-0905-12.csv"), notes.end());
}

// A file takes 12000 samples, so 12005 leave five for the second one. At one sample per tick, the
// limit of 13000 ticks leaves room for the start of the run.
TEST(Recorder, SamplesAreCountedAcrossAContinuationFile) {
    RecorderRig r({"--cycle", "0.1", "--samples", "12005"});
    ASSERT_TRUE(r.start());
    ASSERT_TRUE(r.tickUntil([&] { return r.recorder.finished(); }, 13000));

    EXPECT_EQ(r.recorder.samplesStored(), 12005);
    // The first file also carries the C now, though a run that fits one file is named with an R.
    EXPECT_EQ(r.fileNames(), (std::vector<std::string>{"C240303-0905-07.csv", "C240303-0905-07_2.csv"}));
    EXPECT_NE(r.files.files["/data/VX-350lab/C240303-0905-07_2.csv"].find("Data Counts:,5,"), std::string::npos);
}

// The meter's own MODE key ends a file in the middle of a run: the count goes
// on in the next file, and the run stops at exactly N samples in all.
TEST(Recorder, AModeChangeOnTheMeterSplitsTheSamplesIntoTwoFilesAndTheCountGoesOn) {
    RecorderRig r({"--cycle", "0.1", "--samples", "60"});
    ASSERT_TRUE(r.start());
    ASSERT_TRUE(r.tickUntil([&] { return r.recorder.samplesStored() >= 30; }));
    // The clock stands still unless the test moves it; moving it gives the second file a name of
    // its own time.
    r.clock.time.second += 3;  // the second file is begun later
    r.line.press(CMD_MODE);
    ASSERT_TRUE(r.tickUntil([&] { return r.recorder.finished(); }, 200));

    EXPECT_EQ(r.recorder.exitStatus(), kExitDone);
    EXPECT_EQ(r.recorder.samplesStored(), 60);
    ASSERT_EQ(r.recorder.filesWritten().size(), 2u);
    int inFiles = 0;
    for (const auto& [path, text] : r.files.files) {
        // 13 is the length of the label with its comma, so the number is read from right behind it
        // up to the next comma.
        const auto at = text.find("Data Counts:,") + 13;
        inFiles += std::stoi(text.substr(at, text.find(',', at) - at));
    }
    EXPECT_EQ(inFiles, 60);
    // The files come in the order of their names, and the names carry the time, so the first is
    // the one begun in DC x1.
    EXPECT_NE(r.files.files.begin()->second.find("Mode:, DCx1,"), std::string::npos);
    EXPECT_NE(std::next(r.files.files.begin())->second.find("Mode:, DCx10,"), std::string::npos);
    // Both files have to appear in the end line in the order in which they were written.
    const std::string end = "60 samples recorded into /data/VX-350lab: " + r.recorder.filesWritten()[0] + ", " +
                            r.recorder.filesWritten()[1] + kNoCaptures;
    EXPECT_EQ(r.console.notes.back(), end);
}

// A data file the data folder does not take is tried there again, then
// saved in the home folder or else the temporary folder, named on standard
// error and in the end line; the status is 1. Where nothing takes it, its
// journal keeps the samples for the next start.
TEST(Recorder, AFileTheDataFolderDoesNotTakeIsSavedInAFallbackFolderItNames) {
    const std::string dir = "/data/VX-350lab";
    const std::string name = "R240303-0905-07.csv";
    struct Case {
        const char* name;
        std::set<std::string> full;
        std::string savedAs;  // empty: nowhere
    };
    // Each row closes one more folder, so the recorder has to go one step further: home, then the
    // temporary folder, then nowhere.
    const Case cases[] = {
        {"the home folder", {dir}, "/home/user/" + name},
        {"the temporary folder", {dir, "/home/user"}, "/tmp/" + name},
        {"nowhere", {dir, "/home/user", "/tmp"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecorderRig r({"--cycle", "0.1", "--samples", "5"});
        r.files.fullDirectories = c.full;
        ASSERT_TRUE(r.start());
        ASSERT_TRUE(r.tickUntil([&] { return r.recorder.finished(); }));

        // Status 1 holds even where a fallback took the file, since it is not where the user asked
        // for it.
        EXPECT_EQ(r.recorder.exitStatus(), kExitError);
        // Joined, because the message may be spread over several lines or stand among others.
        std::string errors;
        for (const auto& e : r.console.errors) errors += e + "\n";
        if (!c.savedAs.empty()) {
            ASSERT_EQ(r.files.files.count(c.savedAs), 1u);
            EXPECT_NE(r.files.files[c.savedAs].find("Data Counts:,5,"), std::string::npos);
            EXPECT_NE(errors.find(name + " could not be written into the data folder; its samples were saved as " +
                                  c.savedAs),
                      std::string::npos)
                << errors;
            EXPECT_EQ(r.console.notes.back(), "5 samples recorded into " + dir +
                                                  "; saved elsewhere, as the data folder could not take them: " +
                                                  c.savedAs + kNoCaptures);
            EXPECT_TRUE(r.files.journals.empty()) << "the journal goes once the samples are safe";
        } else {
            // With no file anywhere, the journal is the only copy of the samples, so it must stay
            // and the message must give its path.
            EXPECT_TRUE(r.files.files.empty());
            EXPECT_NE(errors.find("Its samples stay in the journal " + dir + "/" + name + ".journal"),
                      std::string::npos)
                << errors;
            EXPECT_EQ(r.files.journals.size(), 1u);
            EXPECT_EQ(r.console.notes.back(),
                      "5 samples recorded into " + dir + "; not written: " + dir + "/" + name + kNoCaptures);
        }
    }
}

// A sample or capture as one output names it: by its run, its file's number
// and its index there.
struct Traced {
    std::string kind, run;
    int fileNumber = 0, index = 0;
};

// What one output says: its samples and captures, and the name each file of
// each run was written under.
struct Trace {
    std::vector<Traced> records;
    // Run and file number together are the key, because file numbers are given per run and two
    // runs can both have a file 1.
    std::map<std::pair<std::string, int>, std::string> written;
};

// Cuts at each comma and keeps empty fields, also at the end: an empty field between two commas
// gives an empty string, so the positions stay fixed. Quotes are not treated specially, so no
// field may contain a comma.
std::vector<std::string> split(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t comma; (comma = line.find(',', start)) != std::string::npos; start = comma + 1)
        fields.push_back(line.substr(start, comma - start));
    fields.push_back(line.substr(start));
    return fields;
}

// An empty field counts as 0, since stoi throws on empty text.
int number(const std::string& text) { return text.empty() ? 0 : std::stoi(text); }

// The results log's or the stream's lines: kind, time, station, run, seq, file_number, index, …, data_file, samples.
Trace csv_trace(const std::string& text) {
    Trace trace;
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line);
    // The first line must be the header of the current fields; the fixed positions used below rest
    // on that layout.
    EXPECT_EQ(line + "\n", csv_header(record_fields()));
    while (std::getline(lines, line)) {
        const std::vector<std::string> f = split(line);
        EXPECT_EQ(f.size(), record_fields().size()) << line;
        // A line of the wrong length has already been reported; skipping it keeps the indexes
        // below inside the vector.
        if (f.size() != record_fields().size()) continue;
        // Field 16 is the name of the data file. Lines of other kinds, such as judgments, lead to
        // no sample and are passed over.
        if (f[0] == "file_written") trace.written[{f[3], number(f[5])}] = f[16];
        else if (f[0] == "sample" || f[0] == "capture") trace.records.push_back({f[0], f[3], number(f[5]), number(f[6])});
    }
    return trace;
}

// The collector's rows, from the messages the station published.
Trace collector_trace(const std::vector<ArrivedMessage>& messages) {
    Trace trace;
    // The process number keeps tests running side by side from sharing a database; one left behind
    // by an earlier process with the same number is removed first.
    const auto path = std::filesystem::temp_directory_path() / ("recorder_test_" + std::to_string(::getpid()) + ".db");
    std::filesystem::remove(path);
    {
        // Lives in a block of its own, so the store is destroyed before the database is opened
        // again for reading.
        SqliteStore database(path.string());
        std::string error, note;
        EXPECT_EQ(database.open(error, note), StoreStatus::Committed) << error;
        std::vector<StationMessage> read;
        for (const ArrivedMessage& message : messages) {
            const auto one = read_station_message(message.topic, message.payload);
            // Messages that the reader does not turn into records are passed over; those it does
            // must come without a fault.
            if (!one) continue;
            EXPECT_EQ(one->fault, "") << message.payload;
            read.insert(read.end(), one->messages.begin(), one->messages.end());
        }
        const StoreResult result = database.store(read);
        EXPECT_EQ(result.status, StoreStatus::Committed) << result.reason;
    }
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    // Runs one query and hands each row to take. If the statement cannot be prepared, it stays
    // null: the failure is recorded, the step returns an error instead of a row, and finalising
    // null does nothing.
    const auto rows = [&](const char* sql, auto take) {
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &statement, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        while (sqlite3_step(statement) == SQLITE_ROW) take(statement);
        sqlite3_finalize(statement);
    };
    const auto text = [](sqlite3_stmt* s, int column) {
        const unsigned char* value = sqlite3_column_text(s, column);
        // SQLite gives a null pointer for a NULL column, from which a string must not be built.
        return value ? std::string(reinterpret_cast<const char*>(value)) : std::string();
    };
    rows("SELECT run, file_number, name FROM files", [&](sqlite3_stmt* s) {
        trace.written[{text(s, 0), sqlite3_column_int(s, 1)}] = text(s, 2);
    });
    for (const char* kind : {"sample", "capture"}) {
        // The tables are named after the kinds, samples and captures. Samples are therefore listed
        // before captures, which does not matter, as each record is checked on its own.
        const std::string sql = std::string("SELECT run, file_number, sample_index FROM ") + kind + "s ORDER BY seq";
        rows(sql.c_str(), [&](sqlite3_stmt* s) {
            trace.records.push_back({kind, text(s, 0), sqlite3_column_int(s, 1), sqlite3_column_int(s, 2)});
        });
    }
    // The view a user reads: every capture with the name of the file that holds it.
    rows("SELECT count(*) FROM capture_files WHERE file_name IS NULL",
         [&](sqlite3_stmt* s) { EXPECT_EQ(sqlite3_column_int(s, 0), 0) << "a capture without its file"; });
    sqlite3_close(db);
    std::filesystem::remove(path);
    // In write-ahead mode SQLite keeps two more files beside the database, which may remain after
    // the close.
    std::filesystem::remove(path.string() + "-wal");
    std::filesystem::remove(path.string() + "-shm");
    return trace;
}

// Every record leads to a file in the folder that holds a sample of its kind at its index.
void expect_every_record_leads_to_its_sample(const Trace& trace, const MemoryFiles& folder, const char* output,
                                             size_t expectedRecords) {
    SCOPED_TRACE(output);
    EXPECT_EQ(trace.records.size(), expectedRecords);
    // Each file is parsed once and kept, as thousands of records can lead to the same one.
    std::map<std::string, DataFileRead> read;
    for (const Traced& record : trace.records) {
        // Follows the path a user would take: run and file number give the name, the name gives
        // the file, and the index gives the row. A fatal assertion leaves only this function, so
        // the caller goes on with its next output.
        const auto name = trace.written.find({record.run, record.fileNumber});
        ASSERT_NE(name, trace.written.end()) << record.run << " file " << record.fileNumber << " was never written";
        const std::string path = folder.directory + "/" + name->second;
        ASSERT_TRUE(folder.files.count(path)) << path << " is not in the folder";
        if (!read.count(path)) read[path] = read_data_file(folder.files.at(path));
        const DataFileRead& file = read[path];
        // Indexes start at 1, so record 1 is the first element. The lower bound is checked before
        // the cast below, which would turn a negative number into a huge one.
        ASSERT_GE(record.index, 1);
        ASSERT_LE(static_cast<size_t>(record.index), file.samples.size()) << path;
        // A matching index is not enough: a capture must lead to a captured row and a periodic
        // sample to a periodic one, so a shift by one beside a capture is noticed.
        EXPECT_EQ(decode_sample(file.samples[record.index - 1].stored).captured, record.kind == "capture")
            << path << " sample " << record.index;
    }
}

// Every output of a 0.1 s run that changes its file: the first file is
// written as C…, which no record names before it is written.
TEST(RecorderTrace, ALongRunWithACaptureLeadsEveryRecordToItsFile) {
    RecorderRig r({"--cycle", "0.1", "--samples", "12010", "--station", "line-1"});
    ASSERT_TRUE(r.start());
    int runTicks = 0;
    // The cap lies well above the roughly 12010 ticks that the run needs.
    while (!r.recorder.finished() && runTicks < 20000) {
        r.tick();
        // Counts only ticks of the run. The capture falls in the middle of the first file, so the
        // indexes behind it are affected too.
        if (r.recording() && ++runTicks == 5000) {
            r.recorder.capture();
            r.line.afterTick();
        }
    }
    ASSERT_TRUE(r.recorder.finished());
    // The capture is one of the 12010: stream and collector get the whole number, while the
    // results log holds just the one capture.
    ASSERT_EQ(r.recorder.samplesStored(), 12010);
    const std::vector<std::string> names = r.fileNames();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0][0], 'C');
    EXPECT_EQ(names[1][0], 'C');
    // No note may say that a name was taken: a single recorder must not get in its own way when
    // its first file changes its name.
    for (const std::string& note : r.console.notes) EXPECT_EQ(note.find("was taken"), std::string::npos) << note;
    expect_every_record_leads_to_its_sample(csv_trace(r.stream.text), r.files, "stream", 12010);
    const auto log = r.results.files.begin();
    ASSERT_EQ(r.results.files.size(), 1u);
    expect_every_record_leads_to_its_sample(csv_trace(log->second), r.files, "results log", 1);
    expect_every_record_leads_to_its_sample(collector_trace(r.outbox.sent), r.files, "collector", 12010);
}

// Two programs begun in the same second in one folder: each one's records
// lead to its own file, whichever takes the name first.
TEST(RecorderTrace, TwoRecordersInTheSameSecondEachLeadToTheirOwnFile) {
    // Declared before both rigs, which keep a reference to it.
    MemoryFiles folder;
    // The tags keep the two runs apart although the clocks of both rigs stand at the same second.
    RecorderRig periodic({"--cycle", "0.1", "--samples", "40", "--station", "line-1"}, counting_meter(), &folder, "1001");
    RecorderRig captures({"--trigger-only", "--station", "line-1"}, counting_meter(), &folder, "1002");
    ASSERT_TRUE(periodic.start());
    ASSERT_TRUE(captures.start());
    // The parts are entered before the first tick, so the recorder has to keep them until its run
    // has started.
    for (const char* part : {"P-1", "P-2", "P-3"}) captures.recorder.captureLine(part);
    // With no --samples given, the end of the input is what ends this run once the waiting parts
    // are captured.
    captures.recorder.inputEnded();
    // The two take turns within each tick, so both runs are under way together and compete for the
    // same file name.
    for (int tick = 0; tick < 200 && !(periodic.recorder.finished() && captures.recorder.finished()); ++tick) {
        periodic.tick();
        captures.tick();
    }
    ASSERT_TRUE(periodic.recorder.finished());
    ASSERT_TRUE(captures.recorder.finished());
    ASSERT_EQ(folder.files.size(), 2u);
    for (RecorderRig* r : {&periodic, &captures}) {
        const size_t stored = static_cast<size_t>(r->recorder.samplesStored());
        expect_every_record_leads_to_its_sample(csv_trace(r->stream.text), folder, "stream", stored);
        expect_every_record_leads_to_its_sample(collector_trace(r->outbox.sent), folder, "collector", stored);
    }
    expect_every_record_leads_to_its_sample(csv_trace(captures.results.files.begin()->second), folder, "results log", 3);
    // Both rigs see the shared folder, so this lists the files of both programs; the one that
    // found the name taken got the _2.
    EXPECT_EQ(periodic.fileNames(), (std::vector<std::string>{"R240303-0905-07.csv", "R240303-0905-07_2.csv"}));
}

// The run's judgment and its change by the meter's MODE key are lines of
// their own in the stream and the results log, and messages; every line
// names who judged with which meter on which lot.
TEST(RecorderTrace, TheRunsJudgmentAndItsChangesAreRecordsOfTheirOwnWithTheirContext) {
    RecorderRig r({"--cycle", "0.1", "--samples", "40", "--judge", "10:500", "--operator", "Ann", "--meter", "VX-0042",
                   "--calibration-due", "2027-03-31", "--lot", "L7"});
    ASSERT_TRUE(r.start());
    ASSERT_TRUE(r.tickUntil([&] { return r.recorder.samplesStored() >= 20; }));
    // The judgment changes in the middle of the run, once there are samples on the first one.
    r.line.press(CMD_MODE);
    ASSERT_TRUE(r.tickUntil([&] { return r.recorder.finished(); }, 200));

    // Behind the arrow stands the judgment before the change. The first record has none, so four
    // empty fields leave only blanks. On the change to DC x10 the limit of 500.0 comes down to
    // 300.00, the end of that range, and the limits gain a second decimal.
    const std::vector<std::string> expected{
        "1 DCx1 magnitude 10.0 500.0 <-    ",
        "2 DCx10 magnitude 10.00 300.00 <- DCx1 magnitude 10.0 500.0",
    };
    // Stream and results log must carry the same judgments, so both texts go through the same
    // checks.
    for (const auto& [output, text] : {std::pair{"stream", r.stream.text}, {"log", r.results.files.begin()->second}}) {
        SCOPED_TRACE(output);
        std::istringstream lines(text);
        std::vector<std::string> judgments;
        int withContext = 0, records = 0;
        std::string line;
        std::getline(lines, line);
        while (std::getline(lines, line)) {
            const std::vector<std::string> f = split(line);
            ASSERT_EQ(f.size(), record_fields().size()) << line;
            ++records;
            // The comparison is evaluated before the addition, so a line with the complete context
            // adds 1 and any other adds 0.
            withContext += f[18] + " " + f[19] + " " + f[20] + " " + f[21] == "Ann VX-0042 2027-03-31 L7";
            if (f[0] == "judgment")
                judgments.push_back(f[4] + " " + f[10] + " " + f[12] + " " + f[13] + " " + f[14] + " <- " + f[22] +
                                    " " + f[23] + " " + f[24] + " " + f[25]);
        }
        EXPECT_EQ(judgments, expected);
        // Equal counts mean that no line lacks the operator, the meter, its due date or the lot,
        // whatever its kind.
        EXPECT_EQ(withContext, records);
    }
    int messages = 0;
    // One message for the judgment at the start of the run and one for its change.
    for (const ArrivedMessage& m : r.outbox.sent) messages += m.topic == "vx350/line-1/judgment";
    EXPECT_EQ(messages, 2);
}

}  // namespace
}  // namespace vx::test
