/*
 * Turns reading reports into numbered readings held in a ring, from which periodic samples take
 * them oldest first or by latest batch. A tick calls begin_batch before its readings are queued;
 * inBatch then tells the first one from those that follow. The age of the latest batch grows as
 * ticks end and goes back to zero with the next batch that brings a reading.
 */
#include "meter/readings.h"

#include <cstdlib>

namespace vx {
namespace {

constexpr int32_t kDcRangeLimit = 32700;  // counts, either range
constexpr int32_t kAcRangeLimit = 15000;  // counts, either range
constexpr int32_t kAcX1Scale = 10;        // x1 counts are 0.1 mT, kept as 0.01 mT

}  // namespace

void take_reading(Readings& readings, MeterStatus& meter, const ReadingReport& report) {
    ShownReading& shown = readings.shown;
    shown.acX1Range = false;
    const int32_t v = report.value;
    shown.counts = v;
    // Judged against the mode the meter was in before this frame told its range.
    const bool ac = is_ac_mode(meter.mode);
    const int32_t limit = ac ? kAcRangeLimit : kDcRangeLimit;
    // The raw count is compared, before scaling: 15000 on AC x1 is still in range and is stored as
    // 150000.
    shown.overRange = v > limit || v < -limit;
    if (ac) {
        // AC values are magnitudes.
        int32_t magnitude = std::abs(v);
        if (!report.x1Range) {
            meter.mode = MODE_AC_X10;
        } else if (!shown.overRange) {
            // An x1 reading over range skips this branch, so the mode stays as it was and the
            // count unscaled.
            meter.mode = MODE_AC_X1;
            magnitude *= kAcX1Scale;
            shown.acX1Range = true;
        }
        shown.counts = magnitude;
    }
    shown.mode = meter.mode;
    queue_reading(readings, shown);
}

bool display_takes_reading(Readings& readings) {
    if (readings.shown.overRange || readings.displayUpdatesToSkip == 0) return true;
    --readings.displayUpdatesToSkip;
    return false;
}

void begin_batch(Readings& readings) { readings.inBatch = 0; }

void queue_reading(Readings& readings, const ShownReading& reading) {
    // Numbers start at 1, so 0 in a TakenReading means that none was taken.
    readings.lastQueued = TakenReading{reading, ++readings.readingsTaken};
    if (readings.inBatch++ == 0) {
        readings.firstOfLatestBatch = readings.lastQueued;
        readings.ticksSinceLatestBatch = 0;
    }
    // A full ring gives up its oldest reading first, so the slot written below is free.
    if (readings.queuedCount == kQueuedReadings) {
        readings.queuedFirst = (readings.queuedFirst + 1) % kQueuedReadings;
        --readings.queuedCount;
    }
    // The place wraps: with queuedFirst 2047 and three queued, the new one goes to slot 2.
    readings.queued[(readings.queuedFirst + readings.queuedCount) % kQueuedReadings] = readings.lastQueued;
    ++readings.queuedCount;
}

bool take_oldest_reading(Readings& readings, TakenReading& taken) {
    if (readings.queuedCount == 0) return false;
    taken = readings.queued[readings.queuedFirst];
    readings.queuedFirst = (readings.queuedFirst + 1) % kQueuedReadings;
    --readings.queuedCount;
    return true;
}

bool take_first_of_latest_batch(Readings& readings, int ticks, TakenReading& taken) {
    // The queue is emptied even when the call then returns false.
    forget_queued_readings(readings);
    // Before the first reading the age is 0 too, so the age alone would pass off an empty reading
    // as fresh.
    if (readings.readingsTaken == 0 || readings.ticksSinceLatestBatch >= ticks) return false;
    taken = readings.firstOfLatestBatch;
    return true;
}

void note_tick_ended(Readings& readings) {
    // The count stops at its maximum; wrapping to 0 would make an old batch look new.
    if (readings.ticksSinceLatestBatch < UINT16_MAX) ++readings.ticksSinceLatestBatch;
}

void keep_latest_batch(Readings& readings) {
    TakenReading passed;
    while (readings.queuedCount > readings.inBatch) take_oldest_reading(readings, passed);
}

void forget_queued_readings(Readings& readings) {
    readings.queuedFirst = 0;
    readings.queuedCount = 0;
}

}  // namespace vx
