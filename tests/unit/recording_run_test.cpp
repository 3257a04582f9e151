/*
 * Drives recording runs from the press of the record button through sampling to the stop and the
 * file it leaves, with the port, the clock, the file system and the window replaced by fakes. A
 * test parses readings into the session, lets timer ticks or right clicks turn them into samples,
 * and then looks up the text of the file in the fake's in-memory map. The clock stands still
 * unless a test sets it, which is why one file name recurs in so many tests. Order matters
 * throughout: a reading has to be parsed before the tick that samples it, and a run takes a stop
 * from the button only after a reading or half a second.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "link/frame.h"
#include "tests/support/fakes.h"
#include "window/colours.h"
#include "window/control_groups.h"
#include "window/images.h"

namespace vx {
namespace {

using test::onFlags;
using test::readingFrame;
using test::statusFrame;
using test::TestRig;
using test::operator+;

// Ends in a slash because file names are appended to it directly.
const std::string kDir = "/data/VX-350lab/";
// The same bytes are expected at the start and at the stop of a run: the frame toggles the
// setting, so sending it twice puts the meter back as it was.
const std::vector<uint8_t> kAutoOffFrame = {0x02, 0xC5, 0x38};

// The window on a meter that has reported itself on and ready in DC x1: the
// function controls are operable. Runs sample every 0.1 s unless a test says otherwise.
struct ReadyRig : TestRig {
    // Kept so that later status frames can repeat the state the meter first reported.
    uint8_t flags;

    // The status bit is inverted: it is set when automatic power-off is disabled, so autoOff =
    // true passes 0.
    explicit ReadyRig(bool autoOff = false)
        : flags(onFlags(MODE_DC_X1, autoOff ? 0 : STATUS_AUTO_OFF_DISABLED)) {
        // Parsed before showChanges, so that the window is drawn from a meter already known to be
        // on.
        parse(statusFrame(flags));
        session.setRecordCycle(0.1f);
        presenter.showChanges();
    }
    // The result does not tell whether a run started or stopped: a press that finds the data
    // folder unusable also returns true. Tests check session.recording() for that.
    bool press() { return ui.commit(SW_RECORD); }
    // Ticks of the window's timer, the link kept alive by a report that changes nothing.
    void ticks(int n) {
        // The frame is fed before the tick, so that each tick finds a fresh report waiting.
        for (int i = 0; i < n; ++i) {
            com.feed(statusFrame(flags));
            ui.tick();
        }
    }
    // Periodic samples of a run at 0.1 s: each reading is sampled by the tick after it.
    void store(std::initializer_list<int16_t> readings) {
        // Readings are in tenths, so 1234 appears in the file as 123.4. The count must grow by one
        // on a single tick, which holds only for a periodic run with a cycle of one tick.
        for (int16_t v : readings) {
            const int before = session.run().sampleCount;
            parse(readingFrame(v));
            ticks(1);
            EXPECT_EQ(session.run().sampleCount, before + 1) << "reading " << v;
        }
    }
    // A capture of `reading` with the trigger armed.
    void capture(int16_t reading) {
        // The trigger is toggled only when disarmed, since a second toggle would disarm it and the
        // right click would then find it off. It stays armed afterwards.
        parse(readingFrame(reading));
        if (!session.triggerArmed()) session.toggleTrigger();
        ui.rightClick();
    }
    bool hasFile(const std::string& name) { return files.files.count(kDir + name) == 1; }
    // Looking up a name that is absent adds an empty entry to the map, after which hasFile would
    // report it as present. Ask hasFile first where existence matters.
    const std::string& file(const std::string& name) { return files.files[kDir + name]; }
    bool contains(const std::string& name, const std::string& part) {
        return file(name).find(part) != std::string::npos;
    }
};

// The test framework builds a new fixture for each test, so no run or file carries over. This rig
// has automatic power-off disabled, hence its runs send the meter no frame.
struct RecordingRunTest : ::testing::Test {
    ReadyRig rig;
};

TEST_F(RecordingRunTest, StartLocksTheControlsAndBeginsAFileAfresh) {
    // A run before leaves a sample, a count of ticks and its readings behind.
    ASSERT_TRUE(rig.ui.enterValue(NUM_RECORD_CYCLE, 0.7));
    ASSERT_TRUE(rig.press());
    rig.parse(readingFrame(5));
    // A cycle of 0.7 s is 7 ticks: the seventh tick takes the sample and the other three remain in
    // ticksSinceSample.
    rig.ticks(10);
    ASSERT_EQ(rig.session.run().sampleCount, 1);
    ASSERT_EQ(rig.session.run().ticksSinceSample, 3);
    ASSERT_TRUE(rig.press());
    // The clock has not moved, so with the first file still present the next run would get a name
    // with a suffix. Clearing also lets the last check show that a start by itself writes no file.
    rig.files.files.clear();
    // Two batches, of three and then two readings: a queue that piled up across batches would hold
    // 5 at the start instead of 2.
    rig.parse(readingFrame(1) + readingFrame(2) + readingFrame(3));
    rig.parse(readingFrame(4) + readingFrame(5));

    ASSERT_TRUE(rig.press());

    for (int control : {SW_HOLD, SW_MODE, SW_ZERO, SW_OPEN_DATA, NUM_RECORD_CYCLE, CHECK_TRIG_ONLY, CHECK_JUDGMENT, NUM_MIN,
                        NUM_MAX, OPTION_POLARITY, OPTION_MAGNITUDE})
        EXPECT_TRUE(rig.ui.dimmed(control)) << control;
    // The button that ends the run has to stay operable, as do the power and trigger buttons.
    for (int control : {SW_POWER, SW_TRIGGER, SW_RECORD}) EXPECT_FALSE(rig.ui.dimmed(control)) << control;
    EXPECT_EQ(rig.ui.image(SW_RECORD), img::kRecordRunning);
    EXPECT_EQ(rig.ui.text(CAPTION_RECORD_ACTION), "STOP");
    EXPECT_EQ(rig.ui.color(TITLE_RECORD), kRed);
    EXPECT_EQ(rig.ui.text(DISPLAY_FILE_NAME), "R240303-0905-07.csv");
    EXPECT_EQ(rig.ui.text(DISPLAY_DATA_COUNT), "0");
    EXPECT_EQ(rig.ui.focus(), SW_RECORD);

    const RecordingRun& run = rig.session.run();
    EXPECT_TRUE(run.running);
    EXPECT_STREQ(run.fileName, "R240303-0905-07.csv");
    EXPECT_EQ(run.cycleTicks, 7);
    EXPECT_EQ(run.sampleCount, 0);
    EXPECT_EQ(run.ticksSinceSample, 0);
    EXPECT_FALSE(run.restoreAutoOff);
    EXPECT_EQ(rig.session.readings().queuedCount, 2) << "the readings of the latest batch only";
    EXPECT_TRUE(rig.com.writes.empty());
    EXPECT_TRUE(rig.files.files.empty());
}

TEST_F(RecordingRunTest, RecordCycleGivesTheTicksPerSample) {
    // The timer runs ten ticks a second. As a float, 0.7 lies just below seven tenths, so
    // multiplying it by 10 in double precision and cutting the result would give 6 instead of 7.
    const std::pair<float, int> cases[] = {{0.1f, 1}, {0.7f, 7}, {1.0f, 10}, {2.3f, 23}, {60.0f, 600}};
    for (const auto& [cycle, ticks] : cases) {
        SCOPED_TRACE(cycle);
        rig.session.setRecordCycle(cycle);
        ASSERT_EQ(rig.session.startRun(), RunStart::Started);
        EXPECT_EQ(rig.session.run().cycleTicks, ticks);
        rig.session.stopRun();
    }
}

TEST_F(RecordingRunTest, FileNameHasTwoDigitFieldsFromTheClock) {
    struct Case {
        LocalTime time;
        const char* name;
    };
    // The name takes the last two digits of the year, then month and day, hour and minute, and
    // seconds. The year 2000 at midnight shows that zero fields keep both digits.
    const Case cases[] = {
        {{2024, 3, 3, 9, 5, 7}, "R240303-0905-07.csv"},
        {{2031, 12, 25, 23, 59, 58}, "R311225-2359-58.csv"},
        {{2000, 1, 1, 0, 0, 0}, "R000101-0000-00.csv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the press, because the start reads the clock for both the name and fileStart.
        rig.clock.time = c.time;
        ASSERT_TRUE(rig.press());
        EXPECT_EQ(rig.ui.text(DISPLAY_FILE_NAME), c.name);
        EXPECT_STREQ(rig.session.run().fileName, c.name);
        EXPECT_EQ(rig.session.run().fileStart.year, c.time.year);
        EXPECT_EQ(rig.session.run().fileStart.second, c.time.second);
        // Without a reading the next press would count as the second half of a double click and
        // leave the run going into the next case.
        rig.parse(readingFrame(100));
        ASSERT_TRUE(rig.press());
    }
}

TEST_F(RecordingRunTest, StopWritesTheFileAndUnlocks) {
    ASSERT_TRUE(rig.press());
    rig.store({1234});
    rig.capture(100);

    ASSERT_TRUE(rig.press());

    ASSERT_TRUE(rig.hasFile("R240303-0905-07.csv"));
    EXPECT_TRUE(rig.contains("R240303-0905-07.csv", "Start Time:,2024.03.03 09:05,\n"));
    // Row 1 is the periodic sample and row 2 the capture, which has a T in its last column.
    EXPECT_TRUE(rig.contains("R240303-0905-07.csv", " 1, N , 123.4 ,    ,    ,\n 2, N , 10.0 ,    , T ,\n"));
    EXPECT_FALSE(rig.session.recording());
    EXPECT_EQ(rig.ui.text(CAPTION_RECORD_ACTION), "START");
    EXPECT_EQ(rig.ui.image(SW_RECORD), img::kRecordIdle);
    EXPECT_EQ(rig.ui.color(TITLE_RECORD), kWhite);
    for (int control : kFunctionControls) EXPECT_FALSE(rig.ui.dimmed(control)) << control;
    // Stopping a run must not stop the window's timer, which goes on serving the link.
    EXPECT_TRUE(rig.ui.timerEnabled());
}

TEST_F(RecordingRunTest, StopWithoutSamplesWritesNothing) {
    rig.session.setTriggerOnly(true);
    ASSERT_TRUE(rig.press());
    // In a trigger-only run this reading is not a sample, but it does let the next press stop the
    // run.
    rig.parse(readingFrame(100));
    ASSERT_TRUE(rig.press());
    EXPECT_TRUE(rig.files.files.empty());
    EXPECT_EQ(rig.ui.text(DISPLAY_FILE_NAME), "   ");
    EXPECT_FALSE(rig.session.recording());
}

// At a 0.1 s cycle every reading read is a sample: one read just before the
// stop is stored before the file is written.
TEST_F(RecordingRunTest, AStopAtATenthStoresTheReadingsReadBeforeIt) {
    rig.session.setRecordCycle(0.1f);
    ASSERT_TRUE(rig.press());
    // No tick follows, so both rows can come only from the stop itself, which has to store the
    // whole queue and not just the latest reading.
    rig.parse(readingFrame(100) + readingFrame(101));
    ASSERT_TRUE(rig.press());
    ASSERT_TRUE(rig.hasFile("R240303-0905-07.csv"));
    EXPECT_TRUE(rig.contains("R240303-0905-07.csv", "Data Counts:,2,\n"));
    EXPECT_TRUE(rig.contains("R240303-0905-07.csv", " 1, N , 10.0 ,    ,    ,\n 2, N , 10.1 ,    ,    ,\n"));
}

// A double click on REC starts one run: the button stops a run only once it
// has brought a reading, or after half a second, also during a meter error.
TEST_F(RecordingRunTest, ADoubleClickStartsOneRunThatStopsAfterAReadingOrHalfASecond) {
    // An errorCode of 0 stands for a meter without an error.
    struct Case {
        const char* name;
        uint8_t errorCode;
        bool reading;  // a reading comes; else half a second passes
    };
    // Captures only: a meter in error would otherwise end the run with its first periodic sample.
    ASSERT_TRUE(rig.ui.toggleBox(CHECK_TRIG_ONLY));
    for (const Case c : {Case{"a reading", 0, true}, Case{"half a second", 0, false},
                         Case{"half a second of a meter in error", 4, false}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(rig.press());
        ASSERT_TRUE(rig.press());
        EXPECT_TRUE(rig.session.recording()) << "the second press of a double click";
        // Reported after the start, because an error already present would keep the run from
        // starting.
        if (c.errorCode) rig.parse(statusFrame(rig.flags, c.errorCode));
        if (c.reading) {
            rig.parse(readingFrame(100));
        } else {
            // Status frames keep the link alive.
            auto tick = [&] {
                rig.com.feed(statusFrame(rig.flags, c.errorCode));
                rig.ui.tick();
            };
            // Four ticks make 0.4 s, at which a press is still ignored. The fifth tick below
            // completes the half second.
            for (int n = 1; n < 5; ++n) tick();
            ASSERT_TRUE(rig.press());
            EXPECT_TRUE(rig.session.recording()) << "0.4 s after the start";
            tick();
        }
        ASSERT_TRUE(rig.press());
        EXPECT_FALSE(rig.session.recording());
        // A status without an error code clears the error; while one is reported, a press starts
        // no run.
        rig.parse(statusFrame(rig.flags));
    }
}

// REC starts nothing where no file can be written: no run, no command to the
// meter, and a message that names the folder and the system's reason.
TEST_F(RecordingRunTest, NoRunStartsIntoAFolderThatCannotTakeAFile) {
    // Automatic power-off is on here, so a start that got as far as commanding the meter would
    // show up in com.writes.
    ReadyRig withAutoOff(true);
    withAutoOff.files.failMakeDirectory = true;
    EXPECT_EQ(withAutoOff.session.startRun(), RunStart::FolderUnusable);
    EXPECT_TRUE(withAutoOff.press());
    EXPECT_FALSE(withAutoOff.session.recording());
    EXPECT_EQ(withAutoOff.ui.text(CAPTION_RECORD_ACTION), "START");
    EXPECT_TRUE(withAutoOff.com.writes.empty()) << "the automatic power-off stays as it was";
    ASSERT_EQ(withAutoOff.ui.popups().size(), 2u);
    EXPECT_EQ(withAutoOff.ui.popups()[1].title, "Data folder not usable");
    EXPECT_EQ(withAutoOff.ui.popups()[1].message,
              "No recording was started: the data folder /data/VX-350lab cannot take a file.\nNot a directory\n"
              "Make it a folder you may write in, or free space on its disk, and press REC again.");
    EXPECT_TRUE(withAutoOff.ui.popups()[1].modal);

    // The refusal is not remembered: once the folder can be made, the same button starts a run.
    withAutoOff.files.failMakeDirectory = false;
    EXPECT_TRUE(withAutoOff.press());
    EXPECT_TRUE(withAutoOff.session.recording());
}

// A run that a meter error would never end without a sample stops at the button.
TEST_F(RecordingRunTest, MeterErrorBlocksTheStartButNotTheStop) {
    rig.parse(statusFrame(rig.flags, 3));
    ASSERT_TRUE(rig.session.meter().errorReported);
    rig.press();
    EXPECT_FALSE(rig.session.recording());
    EXPECT_EQ(rig.ui.text(CAPTION_RECORD_ACTION), "START");

    rig.parse(statusFrame(rig.flags));
    ASSERT_TRUE(rig.press());
    ASSERT_TRUE(rig.session.recording());
    // The sample gives the run something to save, and its reading makes the later press count as a
    // stop.
    rig.store({100});
    rig.parse(statusFrame(rig.flags, 3));
    ASSERT_TRUE(rig.press());
    EXPECT_FALSE(rig.session.recording());
    EXPECT_TRUE(rig.hasFile("R240303-0905-07.csv"));
}

TEST(RecordingRun, AutomaticPowerOffIsToggledOnlyWhenItWasOn) {
    for (bool autoOff : {true, false}) {
        SCOPED_TRACE(autoOff ? "automatic power-off on" : "automatic power-off off");
        ReadyRig rig(autoOff);
        ASSERT_EQ(rig.session.meter().autoOffEnabled, autoOff);
        ASSERT_EQ(rig.session.startRun(), RunStart::Started);
        // One toggle frame is sent if the setting was on. If it was off, a frame would switch it
        // on, so none may go out.
        EXPECT_EQ(rig.com.writes.size(), autoOff ? 1u : 0u);
        EXPECT_EQ(rig.session.run().restoreAutoOff, autoOff);
        // The start's frame holds the meter keys back, not the stop's frame.
        EXPECT_EQ(rig.session.keysMayBeSent(), !autoOff);

        rig.session.stopRun();
        // Two copies of the frame, one for the start and one for the stop, or an empty list.
        const std::vector<std::vector<uint8_t>> expected(autoOff ? 2 : 0, kAutoOffFrame);
        EXPECT_EQ(rig.com.writes, expected);
        // The stop leaves this field as the start set it, so it does not show whether a run is
        // going on.
        EXPECT_EQ(rig.session.run().restoreAutoOff, autoOff);
    }
}

TEST(RecordingRun, TriggerOnlyRunArmsTheTriggerAndPutsItBack) {
    for (bool armedBefore : {false, true}) {
        SCOPED_TRACE(armedBefore ? "armed before" : "disarmed before");
        ReadyRig rig;
        if (armedBefore) {
            ASSERT_TRUE(rig.ui.commit(SW_TRIGGER));
        }
        ASSERT_TRUE(rig.ui.toggleBox(CHECK_TRIG_ONLY));
        EXPECT_TRUE(rig.ui.dimmed(NUM_RECORD_CYCLE));

        ASSERT_TRUE(rig.press());
        EXPECT_TRUE(rig.session.triggerArmed());
        // The number of ticks matters: the picture of an armed trigger alternates, and after five
        // ticks it is on its lit half.
        rig.ticks(5);
        ASSERT_EQ(rig.ui.image(SW_TRIGGER), img::kTriggerLit) << "the armed trigger blinks";
        EXPECT_EQ(rig.session.run().sampleCount, 0) << "no periodic samples";
        // The run has already armed the trigger, so capture does not toggle it here.
        rig.capture(150);
        ASSERT_TRUE(rig.press());

        EXPECT_EQ(rig.session.triggerArmed(), armedBefore);
        EXPECT_EQ(rig.ui.image(SW_TRIGGER), armedBefore ? img::kTriggerLit : img::kTrigger);
        EXPECT_TRUE(rig.contains("R240303-0905-07.csv", "Record Cycle:, Disable,"));
        EXPECT_TRUE(rig.contains("R240303-0905-07.csv", " 1, N , 15.0 ,    , T ,\n"));
        // Still dimmed after the stop, because the trigger-only choice outlives the run. It takes
        // the toggle below to bring the cycle back.
        EXPECT_TRUE(rig.ui.dimmed(NUM_RECORD_CYCLE));
        EXPECT_FALSE(rig.ui.dimmed(CHECK_TRIG_ONLY));
        ASSERT_TRUE(rig.ui.toggleBox(CHECK_TRIG_ONLY));
        EXPECT_FALSE(rig.session.runSettings().triggerOnly);
        EXPECT_FALSE(rig.ui.dimmed(NUM_RECORD_CYCLE));
    }
}

TEST_F(RecordingRunTest, TrigOnlyFlipsTheKindOfRun) {
    ASSERT_TRUE(rig.ui.toggleBox(CHECK_TRIG_ONLY));
    EXPECT_TRUE(rig.session.runSettings().triggerOnly);
    EXPECT_TRUE(rig.ui.dimmed(NUM_RECORD_CYCLE));
    ASSERT_TRUE(rig.ui.toggleBox(CHECK_TRIG_ONLY));
    EXPECT_FALSE(rig.session.runSettings().triggerOnly);
    EXPECT_FALSE(rig.ui.dimmed(NUM_RECORD_CYCLE));
    // Only a commit flips it.
    rig.presenter.controlEvent(CHECK_TRIG_ONLY, EVENT_RIGHT_CLICK, 0, 0);
    EXPECT_FALSE(rig.session.runSettings().triggerOnly);
}

TEST_F(RecordingRunTest, RecordCycleIsCutToTenths) {
    // Extra digits are cut, not rounded: 0.75 becomes 0.7 and 2.99 becomes 2.9. Whole tenths such
    // as 0.7 must come through without slipping to the tenth below.
    const std::pair<double, float> cases[] = {{0.7, 0.7f}, {0.75, 0.7f}, {2.99, 2.9f}, {60.0, 60.0f}, {0.1, 0.1f}};
    for (const auto& [entered, kept] : cases) {
        SCOPED_TRACE(entered);
        ASSERT_TRUE(rig.ui.enterValue(NUM_RECORD_CYCLE, entered));
        // The comparison is exact, so the control and the settings must both hold the very float
        // that the literal gives.
        EXPECT_EQ(rig.ui.value(NUM_RECORD_CYCLE), kept);
        EXPECT_EQ(rig.session.runSettings().cycleSeconds, kept);
    }
}

// A trigger-only run of captures: the 12,000th ends the file, and the run
// goes on in a continuation file named by its own start.
TEST_F(RecordingRunTest, FullBufferChangesToANewFile) {
    ASSERT_EQ(rig.session.startRun(RunSettings{1.0f, true}), RunStart::Started);
    // Makes 11,999 captures, one short of a full file, with readings that cycle from 100.0 to
    // 100.6 so that a row can be told from its neighbours.
    for (int i = 0; i < kFileSamples - 1; ++i) rig.capture(static_cast<int16_t>(1000 + i % 7));
    ASSERT_EQ(rig.session.run().sampleCount, kFileSamples - 1);
    EXPECT_TRUE(rig.files.files.empty());
    // Moved before the last capture, because the continuation file is named at the moment of the
    // change.
    rig.clock.time = {2024, 3, 3, 9, 25, 41};

    // 11,999 % 7 is 1, so this reading is 1001 and row 12,000 shows 100.1.
    rig.capture(1000 + (kFileSamples - 1) % 7);

    // A run that spans several files has names starting with C, and the first file takes that
    // letter too when it is written, although the run began under R.
    EXPECT_FALSE(rig.hasFile("R240303-0905-07.csv"));
    ASSERT_TRUE(rig.hasFile("C240303-0905-07.csv"));
    EXPECT_TRUE(rig.contains("C240303-0905-07.csv", "Start Time:,2024.03.03 09:05,\n"));
    EXPECT_TRUE(rig.contains("C240303-0905-07.csv", "Data Counts:,12000,\n"));
    EXPECT_TRUE(rig.contains("C240303-0905-07.csv", "\n 12000, N , 100.1 ,    , T ,\n"));
    EXPECT_STREQ(rig.session.run().fileName, "C240303-0925-41.csv");
    EXPECT_EQ(rig.ui.text(DISPLAY_FILE_NAME), "C240303-0925-41.csv");
    EXPECT_EQ(rig.ui.text(DISPLAY_DATA_COUNT), "0");
    EXPECT_EQ(rig.session.run().sampleCount, 0);
    EXPECT_TRUE(rig.session.recording());
    EXPECT_TRUE(rig.ui.timerEnabled());

    // A single capture in the second file shows that its count starts again and that nothing is
    // carried over from the full one.
    rig.capture(200);
    rig.session.stopRun();
    ASSERT_TRUE(rig.hasFile("C240303-0925-41.csv"));
    EXPECT_TRUE(rig.contains("C240303-0925-41.csv", "Start Time:,2024.03.03 09:25,\n"));
    EXPECT_TRUE(rig.contains("C240303-0925-41.csv", "Data Counts:,1,\n"));
}

TEST_F(RecordingRunTest, SecondRunInTheSameSecondKeepsTheFirstFile) {
    ASSERT_TRUE(rig.press());
    rig.store({100});
    ASSERT_TRUE(rig.press());
    // Copied, not held by reference: file() refers to the live entry, which would be compared with
    // itself below even if the second run had overwritten it.
    const std::string first = rig.file("R240303-0905-07.csv");

    ASSERT_TRUE(rig.press());
    // Another number of samples than in the first run, so the two files cannot be mistaken for
    // each other.
    rig.store({200, 300});
    ASSERT_TRUE(rig.press());

    EXPECT_EQ(rig.file("R240303-0905-07.csv"), first);
    ASSERT_TRUE(rig.hasFile("R240303-0905-07_2.csv"));
    EXPECT_TRUE(rig.contains("R240303-0905-07_2.csv", "Data Counts:,2,\n"));
    EXPECT_EQ(rig.ui.text(DISPLAY_FILE_NAME), "R240303-0905-07_2.csv");
}

// Logs each file write beside the port's operations. The closing frame is
// never discarded: the output queue is flushed only when the drain fails, so
// that the close does not wait on bytes that cannot leave.
TEST(ClosingDuringARun, SavesItAndLetsTheClosingFrameLeaveBeforeThePortCloses) {
    for (bool drainFails : {false, true}) {
        SCOPED_TRACE(drainFails ? "the drain fails" : "the drain succeeds");
        // With automatic power-off on, closing has a frame to send: the toggle that restores the
        // setting.
        ReadyRig rig(true);
        // Files and port share one log, which makes their relative order visible.
        rig.files.log = &rig.log;
        if (drainFails) rig.com.failOn("drain");
        ASSERT_TRUE(rig.press());
        rig.store({100});
        // Drops the entries of the start, whose own frame would otherwise be found as the first
        // "write".
        rig.log.entries.clear();

        rig.ui.close();

        const auto& log = rig.log;
        const int timerOff = log.indexOf("timer off");
        const int write = log.indexOf("write " + kDir + "R240303-0905-07.csv");
        // The port logs a bare "write", whereas a file's entry goes on with its path. The search
        // has to match whole entries for the two to be told apart.
        const int frame = log.indexOf("write");
        const int drain = log.indexOf("drain");
        // A missing entry has index -1, which would pass a less-than check unnoticed. The later
        // entries need no such check, as each has to come after one already found.
        ASSERT_GE(timerOff, 0);
        ASSERT_GE(write, 0);
        EXPECT_LT(timerOff, write);
        EXPECT_LT(write, frame);
        ASSERT_FALSE(rig.com.writes.empty());
        EXPECT_EQ(rig.com.writes.back(), kAutoOffFrame);
        EXPECT_LT(frame, drain);
        // The flush must come directly after the failed drain, and must be absent when the drain
        // succeeds.
        EXPECT_EQ(log.indexOf("flushOutput"), drainFails ? drain + 1 : -1);
        EXPECT_LT(drain, log.indexOf("flushInput"));
        EXPECT_LT(log.indexOf("flushInput"), log.indexOf("close"));
        EXPECT_LT(log.indexOf("close"), log.indexOf("quit"));
        EXPECT_EQ(log.indexOf("timer on"), -1);
        EXPECT_FALSE(rig.ui.timerEnabled());
        EXPECT_FALSE(rig.session.recording());
        EXPECT_TRUE(rig.hasFile("R240303-0905-07.csv"));
    }
}

// A file the data folder does not take: the window asks where to save it,
// starting in the home folder, and asks again until it is saved or the user
// chooses to let the samples go.
TEST(KeptFiles, TheWindowAsksWhereToSaveUntilSavedOrDiscarded) {
    const std::string name = "R240303-0905-07.csv";
    // The journal lies in the data folder under the file's full name, with its own extension
    // added.
    const std::string journal = kDir + name + ".journal";
    struct Case {
        const char* name;
        std::vector<std::pair<int, std::string>> dialogs;  // answers, in turn
        std::vector<bool> questions;                       // answers: true discards
        std::string savedAs;                               // empty: discarded
    };
    // Cancelling a dialog brings up a question, and answering false leads back to the dialog. A
    // path that fails leads straight to another dialog. The second case therefore takes three
    // dialogs and two questions, the third two dialogs and no question.
    const Case cases[] = {
        {"saved at once", {{1, "/home/user/mine.csv"}}, {}, "/home/user/mine.csv"},
        {"cancelled, asked again, saved", {{0, ""}, {0, ""}, {1, "/home/user/mine.csv"}}, {false, false},
         "/home/user/mine.csv"},
        {"a folder that fails too, then another", {{1, kDir + "again.csv"}, {1, "/tmp/mine.csv"}}, {}, "/tmp/mine.csv"},
        {"cancelled, then discarded", {{0, ""}}, {true}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReadyRig rig;
        // The full folder refuses the finished file, yet the run can start there and keep its
        // journal.
        rig.files.fullDirectories = {"/data/VX-350lab"};
        // The answers are queued in advance, because the press that stops the run goes through all
        // the dialogs before it returns.
        for (const auto& [result, path] : c.dialogs) rig.ui.answerFileDialog(result, path);
        for (bool discard : c.questions) rig.ui.answerQuestion(discard);
        ASSERT_TRUE(rig.press());
        rig.store({11, 22, 33});
        // The journal exists while the run is still going, before any attempt to write the file.
        ASSERT_EQ(rig.files.journals.count(journal), 1u);
        ASSERT_TRUE(rig.press());

        // Must hold before the first dialog is looked at, and shows that no answer was left over.
        ASSERT_EQ(rig.ui.fileDialogs().size(), c.dialogs.size());
        EXPECT_EQ(rig.ui.fileDialogs()[0].directory, "/home/user");
        EXPECT_EQ(rig.ui.fileDialogs()[0].fileName, name);
        EXPECT_EQ(rig.ui.questions().size(), c.questions.size());
        EXPECT_TRUE(rig.session.keptFiles().empty());
        EXPECT_TRUE(rig.files.journals.empty()) << "saved or discarded, its journal goes";
        if (c.savedAs.empty()) {
            EXPECT_TRUE(rig.files.files.empty());
            continue;
        }
        ASSERT_EQ(rig.files.files.count(c.savedAs), 1u);
        EXPECT_NE(rig.files.files[c.savedAs].find("Data Counts:,3,"), std::string::npos);
        // The third reading, 33, appears as 3.3: the file saved elsewhere holds the whole run,
        // down to its last sample.
        EXPECT_NE(rig.files.files[c.savedAs].find(" 3, N , 3.3 ,"), std::string::npos);
    }
}

}  // namespace
}  // namespace vx
