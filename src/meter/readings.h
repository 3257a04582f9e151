#pragma once
// The readings in arrival order and the one on display.
#include <cstdint>

namespace vx {

// Some six seconds of the meter's readings: far more than a popup-free tick
// leaves waiting, and a bound when nothing takes them.
inline constexpr int kQueuedReadings = 64;

// A reading as a run stores it: its counts, the measuring mode whose scale
// they are in, and its number in the order the readings were taken.
struct TakenReading {
    int32_t value = 0;
    uint8_t mode = 0;
    uint32_t number = 0;
};

struct Readings {
    // The latest reading in counts: DC as the meter sent it, also over range;
    // AC as stored (magnitude, x1 range scaled by ten, or the over-range value).
    int32_t latest = 0;
    bool overRange = false;
    // The latest reading was an AC reading of the x1 range, shown with one decimal.
    bool acX1Range = false;
    // The measuring mode the latest reading was taken in: the scale of its counts.
    uint8_t latestMode = 0;
    // Readings taken so far: the number of the latest.
    uint32_t readingsTaken = 0;
    // Readings of the latest batch.
    int inBatch = 0;
    // Readings as periodic samples, oldest first, that no sample has taken
    // yet; when it is full the oldest goes.
    TakenReading queued[kQueuedReadings] = {};
    int queuedFirst = 0;
    int queuedCount = 0;
    // The newest reading as a periodic sample.
    TakenReading newest;
    // Display updates still to skip after MODE: they may carry the old mode.
    uint8_t displayUpdatesToSkip = 0;
};

// Numbers the reading and queues it; its counts are in the scale of `mode`.
void queue_reading(Readings& readings, int32_t sample, uint8_t mode = 0);
// The oldest reading no sample took yet; the newest again when none came.
TakenReading take_oldest_reading(Readings& readings);
// The newest reading; the older ones are passed over.
TakenReading take_newest_reading(Readings& readings);
void forget_queued_readings(Readings& readings);
// Only the readings of the latest batch stay queued: where a run begins.
void keep_latest_batch(Readings& readings);

}  // namespace vx
