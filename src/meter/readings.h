#pragma once
// The readings in arrival order and the one on display.
#include <cstdint>

#include "link/receive_scan.h"
#include "meter/meter_status.h"
#include "meter/shown_reading.h"

namespace vx {

// Every reading of the bytes a read tick takes after a stall (see
// kBacklogBatches): a backlog is stored whole, and still has a bound.
inline constexpr int kQueuedReadings = 2048;
// After MODE the display skips the updates that may still carry the old mode.
inline constexpr uint8_t kUpdatesSkippedAfterMode = 3;

// A reading as a periodic sample takes it, with its number in the order the readings came.
struct TakenReading {
    ShownReading reading;
    uint32_t number = 0;
};

struct Readings {
    // The latest reading, as the display shows it. Its over-range flag also
    // follows the status reports.
    ShownReading shown;
    // Readings taken so far: the number of the latest.
    uint32_t readingsTaken = 0;
    // Readings of the latest batch.
    int inBatch = 0;
    // Readings, oldest first, that no periodic sample has taken yet; when it
    // is full the oldest goes.
    TakenReading queued[kQueuedReadings] = {};
    int queuedFirst = 0;
    int queuedCount = 0;
    // The last reading queued, also once a sample has taken it.
    TakenReading lastQueued;
    // The first reading of the latest batch that brought any, and the ticks
    // that ended since that batch.
    TakenReading firstOfLatestBatch;
    uint16_t ticksSinceLatestBatch = 0;
    // Display updates still to skip after MODE.
    uint8_t displayUpdatesToSkip = 0;
};

// Takes a reading in the meter's current mode; an AC reading also tells the range.
void take_reading(Readings& readings, MeterStatus& meter, const ReadingReport& report);
// The display takes the latest reading after a batch. False while it skips
// the updates after MODE; over range is shown, and not counted as skipped.
bool display_takes_reading(Readings& readings);

// A read tick's batch begins: the readings it brings are the latest batch.
void begin_batch(Readings& readings);
// Numbers the reading and queues it as one of the batch.
void queue_reading(Readings& readings, const ShownReading& reading);
// The oldest reading no sample took yet; false when none waits.
bool take_oldest_reading(Readings& readings, TakenReading& taken);
// The first reading of the latest batch, unless it came `ticks` ticks ago or
// earlier; the queued ones are passed over.
bool take_first_of_latest_batch(Readings& readings, int ticks, TakenReading& taken);
// A tick ended: the latest batch is a tick older.
void note_tick_ended(Readings& readings);
void forget_queued_readings(Readings& readings);
// Only the readings of the latest batch stay queued: where a run begins.
void keep_latest_batch(Readings& readings);

}  // namespace vx
