// The trend's points as the session's events make them.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "link/frame.h"
#include "tests/support/fakes.h"
#include "tests/support/manual_trend_clock.h"
#include "trend/trend_feed.h"

namespace vx {
namespace {

using test::kTrendWallStartMs;

// Counts are the meter's raw number, whose size in mT depends on the mode and the range: 1234 is
// 123.4 mT in DC x1 but 12.34 mT in AC x10.
ShownReading shown(int32_t counts, uint8_t mode, bool overRange = false, bool acX1Range = false) {
    return ShownReading{counts, mode, overRange, acX1Range};
}

// Drives a feed by hand through the calls a session would make, with time moving only when a test
// advances the clock. The clock and the history are declared before the feed because members are
// built in that order and the feed's constructor takes both.
struct FeedRig {
    test::ManualTrendClock clock;
    TrendHistory history{64};
    TrendFeed feed{history, clock};
    MeterStatus meter;

    // A batch with these readings, the latest on display.
    void take(std::vector<ShownReading> readings) {
        // The event's batch only views the vector, which is a parameter and so lives until
        // readingShown returns. An empty vector leaves the event without a reading.
        ReadingShown event;
        if (!readings.empty()) event.reading = readings.back();
        event.batch = readings;
        feed.readingShown(event);
    }
    // An event with a code but neither reading nor batch, as when the display shows an error in
    // place of a value.
    void error(uint8_t code) {
        ReadingShown event;
        event.errorCode = code;
        feed.readingShown(event);
    }
    // The tests leave meter at its defaults, so what the feed does here rests on the change alone.
    void meterChanged(MeterChange change) { feed.meterStatusChanged(MeterStatusChanged{change, meter}); }
    // Builds the record as a judged capture would have it, the pole taken from the reading itself.
    // The verdict is handed in, not worked out from limits.
    void capture(const ShownReading& reading, Verdict verdict) {
        ResultRecord record;
        set_reading(record, reading, pole_of(reading), verdict);
        feed.captureJudged(record);
    }
    // A gap counts here as well, with its value of 0.0, so a test that must tell a gap from a true
    // zero has to ask isGap().
    std::vector<double> values() const {
        std::vector<double> out;
        for (size_t i = 0; i < history.size(); ++i) out.push_back(history[i].value);
        return out;
    }
};

TEST(TrendFeed, ReadingsBecomePointsInMilliteslaAsTheDisplayShowsThem) {
    struct Case {
        const char* name;
        ShownReading reading;
        double value;
        bool gap;
    };
    // The AC x1 range flag outranks the mode in scaling. Its 23680 counts are hundredths, 236.8
    // mT, even while the mode still says DC x1, where tenths would give 2368.0. The point keeps
    // the mode it was given all the same.
    const Case cases[] = {
        {"DC x1 N, 0.1 mT counts", shown(1234, MODE_DC_X1), 123.4, false},
        {"DC x1 S: the polarity as sign", shown(-5, MODE_DC_X1), -0.5, false},
        {"DC x10, 0.01 mT counts", shown(-12345, MODE_DC_X10), -123.45, false},
        {"AC x1 range, stored scaled by ten", shown(23680, MODE_AC_X1, false, true), 236.8, false},
        {"AC x1 range right after a status of DC x1", shown(23680, MODE_DC_X1, false, true), 236.8, false},
        {"AC x10 range", shown(1234, MODE_AC_X10), 12.34, false},
        {"over range: a gap, not a value", shown(32701, MODE_DC_X1, true), 0.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FeedRig rig;
        rig.take({c.reading});
        ASSERT_EQ(rig.history.size(), 1u);
        const TrendPoint& point = rig.history.latest();
        EXPECT_DOUBLE_EQ(point.value, c.value);
        EXPECT_EQ(point.mode, c.reading.mode);
        EXPECT_EQ(point.isGap(), c.gap);
        EXPECT_EQ(point.overRange, c.gap);
        EXPECT_FALSE(point.capture);
    }
}

// The display without the batch's readings: after MODE, while loading or in error.
TEST(TrendFeed, AReadingShownWithoutItsBatchIsNoPoint) {
    FeedRig rig;
    ReadingShown event;
    event.reading = shown(999, MODE_DC_X1);
    // Points come from the batch alone. If the reading on display made one too, each batch would
    // add its latest reading twice.
    rig.feed.readingShown(event);
    EXPECT_TRUE(rig.history.empty());
}

TEST(TrendFeed, ReadingsOfABatchAreSpacedAtTheMetersCadenceBackFromTheirArrivalAndNeverShareATime) {
    FeedRig rig;
    // With no point before it, the first batch is laid out at 100 ms a reading, ending at its
    // arrival: 900 and 1000.
    rig.clock.advance(1000);
    rig.take({shown(1, MODE_DC_X1), shown(2, MODE_DC_X1)});
    rig.clock.advance(200);
    rig.take({shown(3, MODE_DC_X1)});
    // A burst after a stall: it shares the time since the point before.
    rig.clock.advance(100);
    // Three readings at 100 ms each would reach back to 1100, before the point at 1200. They share
    // the 100 ms since that point instead, in whole milliseconds: 1233, 1266, 1300.
    rig.take({shown(4, MODE_DC_X1), shown(5, MODE_DC_X1), shown(6, MODE_DC_X1)});
    // Two in the millisecond of the point before: a millisecond apart.
    rig.take({shown(7, MODE_DC_X1), shown(8, MODE_DC_X1)});
    // The last two arrive at 1300, a time already taken, so they are pushed to 1301 and 1302,
    // ahead of the clock. Steady times thus keep rising strictly.
    const int64_t expected[] = {900, 1000, 1200, 1233, 1266, 1300, 1301, 1302};
    ASSERT_EQ(rig.history.size(), 8u);
    for (size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rig.history[i].steadyMs, expected[i]);
        // Wall times are set back by the same amount as steady ones, so a spread batch does not
        // carry its arrival time on every point.
        EXPECT_EQ(rig.history[i].wallMs, kTrendWallStartMs + expected[i]);
    }
    EXPECT_EQ(rig.values(), (std::vector<double>{0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8}));
}

TEST(TrendFeed, StartsItsTimeWhenMade) {
    // Built without FeedRig, since the clock has to move before the feed is made. The 5000 ms
    // before that count for the wall time, 5300, but not for the steady time, 300.
    test::ManualTrendClock clock;
    clock.advance(5000);
    TrendHistory history(4);
    TrendFeed feed(history, clock);
    clock.advance(300);
    const ShownReading reading = shown(10, MODE_DC_X1);
    ReadingShown event;
    event.reading = reading;
    // One reading seen as a batch by pointer and length; it must outlive the call below.
    event.batch = {&reading, 1};
    feed.readingShown(event);
    EXPECT_EQ(history.latest().steadyMs, 300);
    EXPECT_EQ(history.latest().wallMs, kTrendWallStartMs + 5300);
}

TEST(TrendFeed, WallTimesFollowASetClockButNotTheWobbleOfReadingIt) {
    FeedRig rig;
    // Returns how far the point's wall time is from the start plus its steady time: 0 until the
    // feed takes over a set clock.
    const auto wall_after = [&](int64_t setMs) {
        rig.clock.advance(100);
        rig.clock.setWall(setMs);
        rig.take({shown(1, MODE_DC_X1)});
        return rig.history.latest().wallMs - kTrendWallStartMs - rig.history.latest().steadyMs;
    };
    // Each setWall adds to those before it, so the clock is off by 0, 1, -1, 3'599'999 and
    // 3'600'000 ms in turn. A difference of a millisecond or two from the offset in use is
    // ignored; the hour's jump is taken over, and the last millisecond is ignored again, measured
    // from the new offset.
    EXPECT_EQ(wall_after(0), 0);
    EXPECT_EQ(wall_after(1), 0);
    EXPECT_EQ(wall_after(-2), 0);
    EXPECT_EQ(wall_after(3'600'000), 3'599'999) << "an hour on";
    EXPECT_EQ(wall_after(1), 3'599'999);
}

TEST(TrendFeed, AMeterWithoutReadingsBreaksTheLineOnce) {
    struct Case {
        const char* name;
        std::function<void(FeedRig&)> stop;
    };
    const Case cases[] = {
        {"an error", [](FeedRig& rig) { rig.error(3); }},
        {"switched off", [](FeedRig& rig) { rig.meterChanged(MeterChange::SwitchedOff); }},
        {"loading", [](FeedRig& rig) { rig.meterChanged(MeterChange::Loading); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FeedRig rig;
        c.stop(rig);
        // A gap needs a point before it: it ends a line and takes its mode from that point.
        EXPECT_TRUE(rig.history.empty()) << "nothing to break before the first reading";
        rig.take({shown(-123, MODE_DC_X10)});
        rig.clock.advance(500);
        c.stop(rig);
        rig.clock.advance(500);
        c.stop(rig);
        // One reading and one gap. The second stop, at 1000 ms, finds the line already broken and
        // adds nothing, so the gap keeps the time of the first, 500 ms.
        ASSERT_EQ(rig.history.size(), 2u);
        const TrendPoint& gap = rig.history.latest();
        EXPECT_TRUE(gap.isGap());
        EXPECT_TRUE(gap.meterError);
        EXPECT_EQ(gap.steadyMs, 500);
        EXPECT_EQ(gap.mode, MODE_DC_X10) << "no mode change to mark";
    }
}

TEST(TrendFeed, AMeterThatGoesOnGivingReadingsBreaksNothing) {
    FeedRig rig;
    rig.take({shown(-123, MODE_DC_X10)});
    // None of these changes means that readings have stopped, so a gap here would cut the line
    // while values still come.
    for (MeterChange change : {MeterChange::SwitchedOn, MeterChange::ReportedOff, MeterChange::Ready,
                               MeterChange::FlagsApplied})
        rig.meterChanged(change);
    EXPECT_EQ(rig.history.size(), 1u);
}

TEST(TrendFeed, ACaptureIsAPointWithItsVerdict) {
    FeedRig rig;
    rig.take({shown(875, MODE_DC_X1)});
    rig.clock.advance(40);
    // The capture repeats the value already on the trend but is a point of its own, at the time of
    // the capture and not of the reading.
    rig.capture(shown(875, MODE_DC_X1), Verdict::Ng);
    // The clock stands still from here on, so each further capture is moved a millisecond past the
    // point before it.
    rig.capture(shown(32701, MODE_DC_X1, true), Verdict::Ng);
    rig.capture(shown(-12, MODE_DC_X10), Verdict::Ok);
    ASSERT_EQ(rig.history.size(), 4u);
    EXPECT_TRUE(rig.history[1].capture);
    EXPECT_EQ(rig.history[1].verdict, Verdict::Ng);
    EXPECT_EQ(rig.history[1].steadyMs, 40);
    EXPECT_EQ(rig.history[2].steadyMs, 41) << "captures in one millisecond still apart";
    EXPECT_DOUBLE_EQ(rig.history[1].value, 87.5);
    // An over-range capture keeps both marks: it has no value to draw, yet the trend still knows
    // that a capture was made there.
    EXPECT_TRUE(rig.history[2].capture && rig.history[2].overRange);
    EXPECT_EQ(rig.history[3].verdict, Verdict::Ok);
    EXPECT_DOUBLE_EQ(rig.history[3].value, -0.12);
    EXPECT_EQ(rig.history[3].mode, MODE_DC_X10);
}

TEST(TrendFeed, KeepsTheLimitsWhileJudging) {
    FeedRig rig;
    EXPECT_EQ(rig.feed.limits(), std::nullopt);
    Judgment judgment;
    // Both numbers are exact in binary, so they survive the step from float to double and can be
    // compared with == below.
    judgment.minimum = 10.5f, judgment.maximum = 50.25f;
    rig.feed.judgmentChanged(judgment);
    EXPECT_EQ(rig.feed.limits(), std::nullopt) << "limits nobody judges by";
    judgment.on = true;
    rig.feed.judgmentChanged(judgment);
    EXPECT_EQ(rig.feed.limits(), std::pair(10.5, 50.25));
    // The judgment still holds its limits, but the feed gives them only while it is on.
    judgment.on = false;
    rig.feed.judgmentChanged(judgment);
    EXPECT_EQ(rig.feed.limits(), std::nullopt);
}

// The figures of the samples stored, as dCount counts them, not of the readings shown.
TEST(TrendFeed, CountsTheSamplesStoredInTheCurrentFile) {
    // No file has been started yet, so there are no figures at all rather than figures of zero.
    FeedRig rig;
    EXPECT_EQ(rig.feed.recording(), std::nullopt);
    // The session's records, judged 10 to 20 mT by magnitude.
    const auto store = [&](int index, int32_t counts, bool overRange, RecordKind kind, uint8_t mode, Verdict verdict) {
        // Shown without the over-range flag, and twice, so that figures wrongly drawn from the
        // shown readings would differ from those of the stored record.
        rig.take({shown(counts, mode)});
        rig.take({shown(counts, mode)});  // readings shown between samples count for nothing here
        ResultRecord record;
        record.kind = kind;
        record.index = index;
        set_reading(record, ShownReading{counts, mode, overRange}, Pole::None, verdict);
        rig.feed.sampleStored(record);
    };
    // A new file is told by a record of its own kind that carries the name; samples stored after
    // it count towards that file.
    const auto file = [&](const char* name) {
        ResultRecord record;
        record.kind = RecordKind::FileStarted;
        record.dataFile = name;
        rig.feed.fileStarted(record);
    };
    file("A.csv");
    store(1, 150, false, RecordKind::Sample, MODE_DC_X1, Verdict::Ok);
    store(2, 0, true, RecordKind::Sample, MODE_DC_X1, Verdict::Ng);
    store(3, -250, false, RecordKind::Capture, MODE_DC_X1, Verdict::Ng);
    store(4, 1234, false, RecordKind::Sample, MODE_AC_X10, Verdict::Ng);
    ASSERT_TRUE(rig.feed.recording());
    const RecordingFigures& figures = *rig.feed.recording();
    EXPECT_EQ(figures.fileName, "A.csv");
    EXPECT_EQ(figures.stored, 4);
    // Statistics are kept apart by mode, DC x1 and AC x10 here, so values measured in different
    // modes are never averaged together.
    ASSERT_EQ(figures.statistics.modes.size(), 2u);
    EXPECT_EQ(figures.statistics.modes[0].values.count, 2u) << "over range has no value";
    // The values are signed: -250 counts are -25.0 mT and the minimum, although the record's pole
    // is None and the verdicts go by magnitude.
    EXPECT_DOUBLE_EQ(figures.statistics.modes[0].values.minimum, -25.0);
    EXPECT_DOUBLE_EQ(figures.statistics.modes[1].values.mean, 12.34);
    EXPECT_EQ(figures.statistics.captures, 1u);
    // Three records are judged Ng, but two of them are plain samples; only the capture counts
    // here.
    EXPECT_EQ(figures.statistics.ngCaptures, 1u) << "the capture's verdict, as the session judged it";

    // The run moves on to the next file: its count starts again, as dCount does.
    file("A_1.csv");
    store(1, 120, false, RecordKind::Sample, MODE_DC_X1, Verdict::Ok);
    EXPECT_EQ(rig.feed.recording()->fileName, "A_1.csv");
    EXPECT_EQ(rig.feed.recording()->stored, 1);
    EXPECT_EQ(rig.feed.recording()->statistics.modes.size(), 1u);
    // The end of the run takes the figures away, whatever had been stored.
    rig.feed.runEnded(RunEnd::MeterOff);
    EXPECT_EQ(rig.feed.recording(), std::nullopt);
}

TEST(TrendFeed, ALostLinkBreaksTheLine) {
    FeedRig rig;
    rig.take({shown(5, MODE_DC_X1)});
    rig.clock.advance(300);
    // The gap stands at the time of the loss, not at that of the last reading, so the line ends
    // where the link did.
    rig.feed.linkLost("gone");
    ASSERT_EQ(rig.history.size(), 2u);
    EXPECT_TRUE(rig.history.latest().isGap());
    EXPECT_EQ(rig.history.latest().steadyMs, 300);
}

TEST(TrendFeed, TellsItsViewAfterEveryTick) {
    // Counts the calls only. It is declared before the rig, so it outlives the feed that is given
    // its address.
    struct CountingView : TrendView {
        int shown = 0;
        void showLatest() override { ++shown; }
    } view;
    FeedRig rig;
    rig.feed.tickEnded();  // nobody looks yet
    rig.feed.setView(&view);
    rig.feed.tickEnded();
    rig.feed.tickEnded();
    // Two, not three: the tick before setView is not made up for later.
    EXPECT_EQ(view.shown, 2);
}

// The feed on a session: what the meter sends becomes the trend's points.
TEST(TrendFeed, FollowsASession) {
    using test::operator+;
    // The order of these declarations matters: the feed takes the clock and the history, and the
    // session tells the feed. Locals are destroyed in reverse, so the rig goes first, while its
    // observer still exists.
    test::ManualTrendClock clock;
    TrendHistory history(64);
    TrendFeed feed(history, clock);
    test::TestRig rig(&feed);
    rig.meterReady(MODE_DC_X1);
    rig.session.setJudgment(JudgmentSettings{true, false, 10.0f, 50.0f});
    // The limits reach the feed through the session's own event; nothing is handed to the feed
    // directly from here on.
    EXPECT_EQ(feed.limits(), std::pair(10.0, 50.0));

    clock.advance(1000);
    rig.parse(test::readingFrame(1234) + test::readingFrame(-56));
    // A trigger-only run stores nothing by itself, so the one sample counted below is the capture.
    ASSERT_EQ(rig.session.startRun(RunSettings{1.0f, true}), RunStart::Started);
    ASSERT_TRUE(rig.session.capture());
    ASSERT_TRUE(feed.recording());
    EXPECT_EQ(feed.recording()->stored, 1);
    rig.session.stopRun();
    EXPECT_EQ(feed.recording(), std::nullopt);
    // A status with error code 3 breaks the line. The next batch brings a status without an error
    // and then a reading of 20 counts, 2.0 mT, which starts the line again.
    rig.parse(test::statusFrame(test::onFlags(), 3));
    rig.parse(test::statusFrame(test::onFlags()) + test::readingFrame(20));

    // In order: the 0.0 already there once the meter is ready, the two readings, the capture of
    // the -5.6 on display, the gap of the error with its value of 0.0, and the reading after it.
    const std::vector<double> values{0.0, 123.4, -5.6, -5.6, 0.0, 2.0};
    ASSERT_EQ(history.size(), values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(history[i].value, values[i]);
    }
    EXPECT_TRUE(history[3].capture);
    // 5.6 mT lies below the minimum of 10, so the session judges the capture Ng and the feed
    // passes that verdict on.
    EXPECT_EQ(history[3].verdict, Verdict::Ng);
    EXPECT_TRUE(history[4].meterError);
    EXPECT_FALSE(history[5].isGap());
}

}  // namespace
}  // namespace vx
