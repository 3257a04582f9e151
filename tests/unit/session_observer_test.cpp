// What the session tells its observers, in order: the events a trend or a
// publisher builds on, written down by an observer on a session without a window.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "link/frame.h"
#include "tests/support/fakes.h"

namespace vx::test {
namespace {

using Calls = std::vector<std::string>;

// The flags are appended in a fixed order, over before x1, because the expected texts are compared
// letter by letter: counts 32701 in mode 1 with overRange set give "32701 mode 1 over".
std::string described(const ShownReading& reading) {
    std::string text = std::to_string(reading.counts) + " mode " + std::to_string(reading.mode);
    if (reading.overRange) text += " over";
    if (reading.acX1Range) text += " x1";
    return text;
}

// Text of a stored sample, used by sampleStored. A capture gets the mark "T " in front, so a
// sample taken by the trigger can be told from one taken by the cycle: "T 100 mode 0" against "100
// mode 0".
std::string described(const ResultRecord& stored) {
    std::string text = stored.kind == RecordKind::Capture ? "T " : "";
    // An over-range sample loses its counts, and its sign comes from the pole, not from the
    // counts: -32768 with pole S becomes "-over", while every other pole value gives "+over".
    if (stored.reading.overRange) text += stored.pole == Pole::S ? "-over" : "+over";
    else text += std::to_string(stored.reading.counts);
    return text + " mode " + std::to_string(stored.reading.mode);
}

std::string millitesla(float value) {
    char text[32];
    // The cast spells out the promotion a float gets in a variadic call. The cycle time of a run
    // goes through here too, so 0.1f becomes "0.10". Values that differ only beyond the second
    // decimal can give the same text.
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value));
    return text;
}

const char* pole_letter(Pole pole) { return pole == Pole::N ? "N" : pole == Pole::S ? "S" : "-"; }

const char* end_name(RunEnd why) {
    // There is no default branch, so a compiler that checks switches over enums can point out a
    // new RunEnd value without a name here. Until it has one, it is written as "?".
    switch (why) {
    case RunEnd::Stopped: return "stopped";
    case RunEnd::MeterError: return "meter error";
    case RunEnd::MeterOff: return "meter off";
    case RunEnd::MeterRestarted: return "meter restarted";
    case RunEnd::Closed: return "closed";
    }
    return "?";
}

// Writes down what a trend or a publisher takes from each event. Left out:
// a display without readings (after MODE, while loading or in error), the
// reports that change nothing, and judgments told again unchanged, as every
// report of the mode checks them.
class WrittenDownObserver : public SessionObserver {
public:
    void readingShown(const ReadingShown& shown) override {
        // The error is looked at first, so an event that carries a code is written as that code
        // alone, whatever its batch holds. Nothing is remembered between events: two reports with
        // code 3 give "error 3" twice.
        if (shown.errorCode != 0) return calls.push_back("error " + std::to_string(shown.errorCode));
        if (shown.batch.empty()) return;
        std::string text = "readings";
        // One event makes one entry, however many readings it brings, so the expected lists also
        // fix how readings are grouped: two readings parsed together appear as two brackets behind
        // a single "readings".
        for (const ShownReading& reading : shown.batch) text += " [" + described(reading) + "]";
        calls.push_back(text);
    }
    void meterStatusChanged(const MeterStatusChanged& changed) override {
        switch (changed.change) {
        case MeterChange::SwitchedOn: calls.push_back("on"); break;
        case MeterChange::SwitchedOff: calls.push_back("off"); break;
        case MeterChange::Loading: calls.push_back("loading"); break;
        case MeterChange::Ready: calls.push_back("ready"); break;
        // These two are named and dropped on purpose, which keeps the switch complete. An expected
        // list therefore says nothing about whether they were told.
        case MeterChange::ReportedOff:
        case MeterChange::FlagsApplied: break;
        }
    }
    void captureJudged(const ResultRecord& judged) override {
        // The verdict's numeric value is the index, so these words must stay in the order of the
        // enumerators, and a fourth verdict needs a fourth word here or the lookup reads past the
        // array.
        const char* verdicts[] = {"unjudged", "OK", "NG"};
        calls.push_back("capture [" + described(judged.reading) + "] " + pole_letter(judged.pole) + " " +
                        verdicts[static_cast<int>(judged.verdict)]);
    }
    void judgmentChanged(const Judgment& judgment) override {
        std::string text = std::string(judgment.on ? "judgment on " : "judgment off ") + millitesla(judgment.minimum) +
                           " to " + millitesla(judgment.maximum);
        if (judgment.byPolarity) text += " by sign";
        if (judgment.crossed) text += " crossed";
        // Compares with the last text written, not with all earlier ones: going from one setting
        // to another and back is written each time. A change too small to show in two decimals
        // counts as unchanged.
        if (text == lastJudgment_) return;
        lastJudgment_ = text;
        calls.push_back(text);
    }
    void runStarted(const RunSettings& settings) override {
        // For a trigger-only run the cycle time is left out of the text, so an expected list does
        // not check it.
        calls.push_back(settings.triggerOnly ? "run started, trigger only"
                                             : "run started, every " + millitesla(settings.cycleSeconds) + " s");
    }
    void fileStarted(const ResultRecord& file) override {
        calls.push_back("file " + std::to_string(file.fileNumber) + " " + file.dataFile);
    }
    void sampleStored(const ResultRecord& stored) override {
        calls.push_back("sample " + std::to_string(stored.index) + " of file " + std::to_string(stored.fileNumber) +
                        ": " + described(stored));
    }
    void fileWritten(const FileWritten& written) override {
        // The name comes from the record and the path from the event, so both are checked. The
        // sample count is followed by a fixed word, hence "1 samples" in the expected lists.
        calls.push_back("written " + written.record.dataFile + " at " + std::string(written.path) + ", " +
                        std::to_string(written.record.samples) + " samples");
    }
    void fileFailed(const FileFailed& failed) override {
        calls.push_back("failed " + std::string(failed.path) + ", " + std::to_string(failed.samples) + " samples");
    }
    void runEnded(RunEnd why) override { calls.push_back(std::string("run ended, ") + end_name(why)); }
    void linkLost(std::string_view reason) override { calls.push_back("link lost: " + std::string(reason)); }
    void notice(const Notice& notice) override { calls.push_back("notice " + std::string(notice.title)); }
    // Both clocks of the session are only counted, not written to calls, so the lists below do not
    // depend on how many ticks a case needs.
    void halfSecondPassed() override { ++halfSeconds; }
    void tickEnded() override { ++ticks; }

    Calls calls;
    int ticks = 0;
    int halfSeconds = 0;

private:
    // Clearing calls does not reset this: a judgment heard before the clear and told again
    // unchanged afterwards stays out of the list.
    std::string lastJudgment_;
};

const std::string kDir = "/data/VX-350lab/";

// A meter that is on and ready in `mode`, what it took to get there forgotten.
struct ObservedSession {
    // Declared ahead of the session, and so destroyed after it: the observer and the services have
    // to outlive the session that works with them.
    WrittenDownObserver observer;
    FakeSerial com;
    FixedClock clock;
    MemoryFiles files;
    std::unique_ptr<Session> owned = std::make_unique<Session>(SessionServices{com, clock, files});
    // Bound to the object that owned holds, so it must stay declared below owned; members are
    // initialised in the order of their declaration.
    Session& session = *owned;

    explicit ObservedSession(uint8_t mode = MODE_DC_X1) {
        // The observer is added before the first status frame and its calls are cleared after it.
        // A case thus starts with an empty list, yet with a meter that is already on and in the
        // wanted mode.
        session.addObserver(observer);
        parse(statusFrame(onFlags(mode)));
        observer.calls.clear();
    }
    void parse(const std::vector<uint8_t>& bytes) { parse_batch(session, bytes); }
    void capture() {
        // Toggling an armed trigger would disarm it, so it is toggled only when needed. This lets
        // a case capture twice, as the one with the change of mode does.
        if (!session.triggerArmed()) session.toggleTrigger();
        // A failed ASSERT leaves only this helper; the case goes on and its list of calls is still
        // compared.
        ASSERT_TRUE(session.capture());
    }
    // A run at the meter's pace: every tick takes the oldest reading waiting.
    void startFastRun() { ASSERT_EQ(session.startRun(RunSettings{0.1f, false}), RunStart::Started); }
    // The second member makes the run trigger-only: ticks add no samples to it, and what its file
    // holds comes from capture().
    void startTriggerOnlyRun() { ASSERT_EQ(session.startRun(RunSettings{1.0f, true}), RunStart::Started); }
};

TEST(SessionObserver, IsToldWhatHappenedInOrder) {
    struct Case {
        const char* name;
        uint8_t mode;
        std::function<void(ObservedSession&)> act;
        Calls calls;
    };
    const std::string first = "R240303-0905-07.csv";
    // A file started under the R name is written under the C name once a change of mode has
    // brought a second file; the second one adds _2 to the C name.
    const std::string next = "C240303-0905-07.csv";
    // Each row names the starting mode, the steps and the complete list of calls they must give.
    // The lists are exact, so an extra, missing or swapped call fails the row.
    const Case cases[] = {
        {"every reading of a batch, in order", MODE_DC_X1,
         [](ObservedSession& s) { s.parse(readingFrame(1234) + readingFrame(-56)); },
         {"readings [1234 mode 0] [-56 mode 0]"}},
        {"an over-range reading", MODE_DC_X10, [](ObservedSession& s) { s.parse(readingFrame(32701)); },
         {"readings [32701 mode 1 over]"}},
        {"an AC reading of the x1 range, scaled by ten", MODE_AC_X10,
         [](ObservedSession& s) { s.parse(readingFrame(2368, true) + readingFrame(1234)); },
         {"readings [23680 mode 2 x1] [1234 mode 3]"}},
        {"an error with every report that carries it, and no readings while it lasts", MODE_DC_X1,
         [](ObservedSession& s) {
             // The reading comes in the same batch as the error, behind it, and must not be shown.
             s.parse(statusFrame(onFlags(), 3) + readingFrame(100));
             s.parse(statusFrame(onFlags(), 3) + readingFrame(100));
             // A status with code 0 ends the error, and the reading behind it in the same batch is
             // shown again at once.
             s.parse(statusFrame(onFlags()) + readingFrame(200));
         },
         {"error 3", "error 3", "readings [200 mode 0]"}},
        {"switched off: readings stop", MODE_DC_X1,
         [](ObservedSession& s) {
             s.parse(readingFrame(100));
             // The status takes effect within the batch: the 100 that follows it is already
             // dropped, as is the one in the next batch.
             s.parse(statusFrame(0) + readingFrame(100));
             s.parse(readingFrame(100));
         },
         {"readings [100 mode 0]", "off"}},
        {"loading after power-on: no readings until it ends", MODE_DC_X1,
         [](ObservedSession& s) {
             s.parse(statusFrame(0));
             // One status frame gives two calls here, "on" and then "loading", because both flags
             // are new after the off report. The reading behind it is dropped.
             s.parse(statusFrame(onFlags(MODE_DC_X1, STATUS_LOADING)) + readingFrame(100));
             s.parse(statusFrame(onFlags()) + readingFrame(300));
         },
         {"off", "on", "loading", "ready", "readings [300 mode 0]"}},
        {"the readings right after MODE, which may be of the old mode, are left out", MODE_DC_X1,
         [](ObservedSession& s) {
             ASSERT_TRUE(s.session.pressKey(MeterKey::Mode));
             // Feeds readings until the session has none left to skip. The limit of 10 keeps the
             // test from hanging should the count never reach zero. No 999 may turn up in the
             // list.
             for (int i = 0; i < 10 && s.session.readings().displayUpdatesToSkip > 0; ++i)
                 s.parse(readingFrame(999));
             s.parse(statusFrame(onFlags(MODE_DC_X10)) + readingFrame(4321));
         },
         {"readings [4321 mode 1]"}},
        {"a capture judged OK", MODE_DC_X1,
         [](ObservedSession& s) {
             // Judged by size, not by sign: -255 counts in mode 0 are -25.5 mT, and 25.5 lies
             // between 10 and 50, so the S pole is OK too. With the sign it would be NG.
             s.session.setJudgment(JudgmentSettings{true, false, 10.0f, 50.0f});
             s.parse(readingFrame(-255));
             s.capture();
         },
         {"judgment on 10.00 to 50.00", "readings [-255 mode 0]", "capture [-255 mode 0] S OK"}},
        {"a capture judged NG", MODE_DC_X10,
         [](ObservedSession& s) {
             // By sign, the lower limit may be negative. In mode 1 a count is 0.01 mT, so -1001 is
             // -10.01 mT, just one count below the limit of -10.00, and NG.
             s.session.setJudgment(JudgmentSettings{true, true, -10.0f, 50.0f});
             s.parse(readingFrame(-1001));
             s.capture();
         },
         {"judgment on -10.00 to 50.00 by sign", "readings [-1001 mode 1]", "capture [-1001 mode 1] S NG"}},
        {"an over-range capture, judged NG", MODE_DC_X1,
         [](ObservedSession& s) {
             s.session.setJudgment(JudgmentSettings{true, false, 10.0f, 50.0f});
             // The lowest 16-bit value counts as over range. It keeps its negative sign, so the
             // capture is still told with pole S.
             s.parse(readingFrame(-32768));
             s.capture();
         },
         {"judgment on 10.00 to 50.00", "readings [-32768 mode 0 over]", "capture [-32768 mode 0 over] S NG"}},
        {"a capture without judgment", MODE_DC_X1,
         [](ObservedSession& s) {
             // No judgment is set here, so the capture is told with the verdict "unjudged" and not
             // as OK.
             s.parse(readingFrame(875));
             s.capture();
         },
         {"readings [875 mode 0]", "capture [875 mode 0] N unjudged"}},
        {"no capture while the trigger is not armed", MODE_DC_X1,
         [](ObservedSession& s) {
             s.parse(readingFrame(875));
             // A refused capture must leave no trace: the call returns false and the observer
             // hears nothing about it.
             EXPECT_FALSE(s.session.capture());
         },
         {"readings [875 mode 0]"}},
        {"judgment switched on, its limits entered, cut by a change of mode, and off", MODE_DC_X1,
         [](ObservedSession& s) {
             s.session.setJudgmentOn(true);
             // While the maximum is still 0, a minimum of 10.5 lies above it, which is told as
             // crossed and not refused. Entering the maximum next clears that.
             s.session.enterMinimum(10.5f);
             s.session.enterMaximum(2000.0f);
             // The status alone, without a reading, cuts the maximum from 2000.00 to 300.00 for
             // the new mode. Switching the judgment off afterwards keeps the cut limits.
             s.parse(statusFrame(onFlags(MODE_DC_X10)));
             s.session.setJudgmentOn(false);
         },
         {"judgment on 0.00 to 0.00", "judgment on 10.50 to 0.00 crossed", "judgment on 10.50 to 2000.00",
          "judgment on 10.50 to 300.00", "judgment off 10.50 to 300.00"}},
        {"a periodic run: its samples, then its file and its end", MODE_DC_X1,
         [](ObservedSession& s) {
             s.startFastRun();
             // Both readings are shown at once as one call, but stored one per tick, so the two
             // ticks below give sample 1 and then sample 2 in the order of arrival.
             s.parse(readingFrame(100) + readingFrame(-32768));
             s.session.tick();
             s.session.tick();
             s.session.stopRun();
         },
         {"run started, every 0.10 s", "file 1 " + first, "readings [100 mode 0] [-32768 mode 0 over]",
          "sample 1 of file 1: 100 mode 0", "sample 2 of file 1: -over mode 0",
          "written " + first + " at " + kDir + first + ", 2 samples", "run ended, stopped"}},
        {"a capture in a periodic run is a sample with its mark", MODE_DC_X1,
         [](ObservedSession& s) {
             s.startFastRun();
             s.parse(readingFrame(100));
             s.session.tick();
             // The tick has already stored this reading; the capture stores it again as sample 2
             // with its mark. The sample is told before the judged capture.
             s.capture();
             s.session.stopRun();
         },
         {"run started, every 0.10 s", "file 1 " + first, "readings [100 mode 0]",
          "sample 1 of file 1: 100 mode 0", "sample 2 of file 1: T 100 mode 0",
          "capture [100 mode 0] N unjudged", "written " + first + " at " + kDir + first + ", 2 samples",
          "run ended, stopped"}},
        {"a trigger-only run stores its captures only", MODE_DC_X1,
         [](ObservedSession& s) {
             s.startTriggerOnlyRun();
             s.parse(readingFrame(-32768));
             // Three ticks pass with a reading on display and store nothing, so the capture below
             // is still sample 1.
             for (int i = 0; i < 3; ++i) s.session.tick();
             s.capture();
             s.session.stopRun();
         },
         {"run started, trigger only", "file 1 " + first, "readings [-32768 mode 0 over]",
          "sample 1 of file 1: T -over mode 0", "capture [-32768 mode 0 over] S unjudged",
          "written " + first + " at " + kDir + first + ", 1 samples", "run ended, stopped"}},
        {"a run without samples writes no file", MODE_DC_X1,
         [](ObservedSession& s) {
             s.startTriggerOnlyRun();
             // The file was announced at the start, yet no "written" follows, so an observer must
             // not take a started file for one that will exist.
             s.session.stopRun();
         },
         {"run started, trigger only", "file 1 " + first, "run ended, stopped"}},
        {"a change of mode goes on in a next file, the full one written first", MODE_DC_X1,
         [](ObservedSession& s) {
             s.startTriggerOnlyRun();
             s.parse(readingFrame(100));
             s.capture();
             // The new reading is shown first; then file 1 is written and file 2 started. The
             // numbering of samples begins again at 1 in file 2.
             s.parse(statusFrame(onFlags(MODE_DC_X10)) + readingFrame(4321));
             s.capture();
             s.session.stopRun();
         },
         {"run started, trigger only", "file 1 " + first, "readings [100 mode 0]",
          "sample 1 of file 1: T 100 mode 0", "capture [100 mode 0] N unjudged", "readings [4321 mode 1]",
          "written " + next + " at " + kDir + next + ", 1 samples", "file 2 C240303-0905-07_2.csv",
          "sample 1 of file 2: T 4321 mode 1", "capture [4321 mode 1] N unjudged", "written C240303-0905-07_2.csv at " + kDir +
          "C240303-0905-07_2.csv, 1 samples", "run ended, stopped"}},
        {"a file that cannot be written", MODE_DC_X1,
         [](ObservedSession& s) {
             // Set before the run starts, so the write at its end fails. The observer hears the
             // failure with the path and the lost samples, then the notice, and still the end of
             // the run.
             s.files.failWrite = true;
             s.startTriggerOnlyRun();
             s.parse(readingFrame(100));
             s.capture();
             s.session.stopRun();
         },
         {"run started, trigger only", "file 1 " + first, "readings [100 mode 0]",
          "sample 1 of file 1: T 100 mode 0", "capture [100 mode 0] N unjudged", "failed " + kDir + first + ", 1 samples", "notice File error",
          "run ended, stopped"}},
        {"a run ended by the meter switched off, its file written first", MODE_DC_X1,
         [](ObservedSession& s) {
             s.startFastRun();
             s.parse(readingFrame(100));
             s.session.tick();
             // Here "off" comes last: the run is closed, file first, before the observer hears
             // that the meter is off.
             s.parse(statusFrame(0));
         },
         {"run started, every 0.10 s", "file 1 " + first, "readings [100 mode 0]",
          "sample 1 of file 1: 100 mode 0", "written " + first + " at " + kDir + first + ", 1 samples",
          "run ended, meter off", "off"}},
        {"a meter error ends the run at its next sample tick, with what was read", MODE_DC_X1,
         [](ObservedSession& s) {
             s.startFastRun();
             s.parse(readingFrame(100));
             s.session.tick();
             // The error is told when the status is parsed, but the run is still going then. It
             // takes the tick below to write the file and end the run.
             s.parse(statusFrame(onFlags(), 3));
             s.session.tick();
         },
         {"run started, every 0.10 s", "file 1 " + first, "readings [100 mode 0]",
          "sample 1 of file 1: 100 mode 0", "error 3",
          "written " + first + " at " + kDir + first + ", 1 samples", "run ended, meter error"}},
        {"a session closed with a run going: the file, then the end", MODE_DC_X1,
         [](ObservedSession& s) {
             s.startTriggerOnlyRun();
             s.parse(readingFrame(100));
             s.capture();
             s.session.close();
             // The second close must tell nothing more: the list holds one file and one end.
             s.session.close();
         },
         {"run started, trigger only", "file 1 " + first, "readings [100 mode 0]",
          "sample 1 of file 1: T 100 mode 0", "capture [100 mode 0] N unjudged", "written " + first + " at " + kDir + first + ", 1 samples",
          "run ended, closed"}},
        {"a meter fallen silent: the run's file, then the link lost; the run waits for the meter", MODE_DC_X1,
         [](ObservedSession& s) {
             s.startTriggerOnlyRun();
             s.parse(readingFrame(100));
             s.capture();
             // Nothing is fed, so the ticks only let time pass until the session gives up on the
             // link; 20 bounds the wait. The file is written, but no "run ended" follows.
             for (int i = 0; i < 20 && s.session.linkLoss().empty(); ++i) s.session.tick();
         },
         {"run started, trigger only", "file 1 " + first, "readings [100 mode 0]",
          "sample 1 of file 1: T 100 mode 0", "capture [100 mode 0] N unjudged", "written " + first + " at " + kDir + first + ", 1 samples",
          "link lost: the meter fell silent"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ObservedSession observed(c.mode);
        c.act(observed);
        // Compared while the session still exists, so nothing told during its destruction can
        // enter the list.
        EXPECT_EQ(observed.observer.calls, c.calls);
    }
}

TEST(SessionObserver, HearsTheEndOfEveryTickAndEveryHalfSecond) {
    ObservedSession observed;
    for (int i = 0; i < 10; ++i) {
        // A status in every tick keeps the link alive. As it repeats the known state, calls must
        // stay empty.
        observed.com.feed(statusFrame(onFlags()));
        observed.session.tick();
    }
    EXPECT_EQ(observed.observer.ticks, 10);
    // Ten ticks hold two half seconds, that is one for every five ticks.
    EXPECT_EQ(observed.observer.halfSeconds, 2);
    EXPECT_TRUE(observed.observer.calls.empty());
}

}  // namespace
}  // namespace vx::test
