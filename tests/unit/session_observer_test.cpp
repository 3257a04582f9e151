// What the session tells its observer, against a fake that writes each call down.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "link/frame.h"
#include "tests/support/fakes.h"
#include "tests/unit/meter_rig.h"

namespace vx::test {
namespace {

using Calls = std::vector<std::string>;

std::string described(const ShownReading& reading) {
    std::string text = std::to_string(reading.counts) + " mode " + std::to_string(reading.mode);
    if (reading.overRange) text += " over";
    if (reading.acX1Range) text += " x1";
    return text;
}

class WrittenDownObserver : public SessionObserver {
public:
    void readingsTaken(std::span<const ShownReading> readings) override {
        std::string text = "readings";
        for (const ShownReading& reading : readings) text += " [" + described(reading) + "]";
        calls.push_back(text);
    }
    void meterError(uint8_t errorCode) override { calls.push_back("error " + std::to_string(errorCode)); }
    void meterOff() override { calls.push_back("off"); }
    void meterLoading() override { calls.push_back("loading"); }
    void captureTaken(const ShownReading& reading, Verdict verdict) override {
        const char* verdicts[] = {"unjudged", "OK", "NG"};
        calls.push_back("capture [" + described(reading) + "] " + verdicts[static_cast<int>(verdict)]);
    }
    void recordingStarted() override { calls.push_back("recording started"); }
    void recordingEnded() override { calls.push_back("recording ended"); }
    void judgmentChanged(const JudgmentLimits& limits) override {
        const std::string between = std::to_string(limits.minimum) + " to " + std::to_string(limits.maximum);
        calls.push_back(limits.on ? "judgment " + between : "judgment off");
    }
    void tickEnded() override { ++ticks; }

    Calls calls;
    int ticks = 0;
};

// A meter that is on and ready in `mode`, the calls of getting there forgotten.
struct ObservedRig {
    WrittenDownObserver observer;
    TestRig rig{&observer};

    explicit ObservedRig(uint8_t mode = MODE_DC_X1) {
        rig.receive(statusFrame(onFlags(mode)));
        observer.calls.clear();
    }
    void judgeBetween(float minimum, float maximum) {
        rig.ui.setValue(CHECK_JUDGMENT, 1);
        rig.ui.ctrl(NUM_MIN).value = minimum;
        rig.ui.ctrl(NUM_MAX).value = maximum;
        rig.ui.tick();
    }
    void capture() {
        rig.ui.setAttribute(SW_TRIGGER, ATTR_DIMMED, 0);
        if (!rig.session.trigger.armed) rig.ui.commit(SW_TRIGGER);
        rig.ui.rightClick();
    }
};

TEST(SessionObserver, IsToldWhatHappenedInOrder) {
    struct Case {
        const char* name;
        uint8_t mode;
        std::function<void(ObservedRig&)> act;
        Calls calls;
    };
    const Case cases[] = {
        {"every reading of a batch, in order", MODE_DC_X1,
         [](ObservedRig& r) { r.rig.receive(readingFrame(1234) + readingFrame(-56)); },
         {"readings [1234 mode 0] [-56 mode 0]"}},
        {"an over-range reading", MODE_DC_X10, [](ObservedRig& r) { r.rig.receive(readingFrame(32701)); },
         {"readings [32701 mode 1 over]"}},
        {"an AC reading of the x1 range, scaled by ten", MODE_AC_X10,
         [](ObservedRig& r) { r.rig.receive(readingFrame(2368, true) + readingFrame(1234)); },
         {"readings [23680 mode 2 x1] [1234 mode 3]"}},
        {"an error once, and no readings while it lasts", MODE_DC_X1,
         [](ObservedRig& r) {
             r.rig.receive(statusFrame(onFlags(), 3) + readingFrame(100));
             r.rig.receive(statusFrame(onFlags(), 3) + readingFrame(100));
             r.rig.receive(statusFrame(onFlags()) + readingFrame(200));
         },
         {"error 3", "readings [200 mode 0]"}},
        {"switched off: readings stop", MODE_DC_X1,
         [](ObservedRig& r) {
             r.rig.receive(readingFrame(100));
             r.rig.receive(statusFrame(0) + readingFrame(100));
             r.rig.receive(readingFrame(100));
         },
         {"readings [100 mode 0]", "off"}},
        {"loading after power-on: no readings until it ends", MODE_DC_X1,
         [](ObservedRig& r) {
             r.rig.receive(statusFrame(0));
             r.rig.receive(statusFrame(onFlags(MODE_DC_X1, STATUS_LOADING)) + readingFrame(100));
             r.rig.receive(statusFrame(onFlags()) + readingFrame(300));
         },
         {"off", "loading", "readings [300 mode 0]"}},
        {"the readings right after MODE, which may be of the old mode, are left out", MODE_DC_X1,
         [](ObservedRig& r) {
             r.rig.ui.commit(SW_MODE);
             while (r.rig.session.readings.displayUpdatesToSkip > 0) r.rig.receive(readingFrame(999));
             r.rig.receive(statusFrame(onFlags(MODE_DC_X10)) + readingFrame(4321));
         },
         {"readings [4321 mode 1]"}},
        {"a capture judged OK", MODE_DC_X1,
         [](ObservedRig& r) {
             r.judgeBetween(10, 50);
             r.rig.receive(readingFrame(-255));
             r.capture();
         },
         {"judgment 10.000000 to 50.000000", "readings [-255 mode 0]", "capture [-255 mode 0] OK"}},
        {"a capture judged NG", MODE_DC_X1,
         [](ObservedRig& r) {
             r.judgeBetween(10, 50);
             r.rig.receive(readingFrame(875));
             r.capture();
         },
         {"judgment 10.000000 to 50.000000", "readings [875 mode 0]", "capture [875 mode 0] NG"}},
        {"an over-range capture, judged NG", MODE_DC_X1,
         [](ObservedRig& r) {
             r.judgeBetween(10, 50);
             r.rig.receive(readingFrame(-32768));
             r.capture();
         },
         {"judgment 10.000000 to 50.000000", "readings [-32768 mode 0 over]", "capture [-32768 mode 0 over] NG"}},
        {"a capture without judgment", MODE_DC_X1,
         [](ObservedRig& r) {
             r.rig.receive(readingFrame(875));
             r.capture();
         },
         {"readings [875 mode 0]", "capture [875 mode 0] unjudged"}},
        {"judgment switched on, changed, and off, told after the tick", MODE_DC_X1,
         [](ObservedRig& r) {
             r.judgeBetween(10.5f, 50.25f);
             r.rig.ui.tick();
             r.rig.ui.ctrl(NUM_MAX).value = 60;
             r.rig.ui.tick();
             r.rig.ui.setValue(CHECK_JUDGMENT, 0);
             r.rig.ui.tick();
         },
         {"judgment 10.500000 to 50.250000", "judgment 10.500000 to 60.000000", "judgment off"}},
        {"a recording started and stopped", MODE_DC_X1,
         [](ObservedRig& r) {
             r.rig.ui.commit(SW_RECORD);
             r.rig.receive(readingFrame(100));
             r.rig.ui.commit(SW_RECORD);
         },
         {"recording started", "readings [100 mode 0]", "recording ended"}},
        {"a recording ended by the meter switched off", MODE_DC_X1,
         [](ObservedRig& r) {
             r.rig.ui.commit(SW_RECORD);
             r.rig.receive(readingFrame(100));
             r.rig.receive(statusFrame(0));
         },
         {"recording started", "readings [100 mode 0]", "recording ended", "off"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ObservedRig observed(c.mode);
        c.act(observed);
        EXPECT_EQ(observed.observer.calls, c.calls);
    }
}

TEST(SessionObserver, HearsTheEndOfEveryTick) {
    ObservedRig observed;
    const int before = observed.observer.ticks;
    for (int i = 0; i < 7; ++i) observed.rig.ui.tick();
    EXPECT_EQ(observed.observer.ticks - before, 7);
}

}  // namespace
}  // namespace vx::test
