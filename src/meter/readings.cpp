#include "meter/readings.h"

namespace vx {

void queue_reading(Readings& readings, int32_t sample, uint8_t mode) {
    readings.newest = TakenReading{sample, mode, ++readings.readingsTaken};
    if (readings.queuedCount == kQueuedReadings) {
        readings.queuedFirst = (readings.queuedFirst + 1) % kQueuedReadings;
        --readings.queuedCount;
    }
    readings.queued[(readings.queuedFirst + readings.queuedCount) % kQueuedReadings] = readings.newest;
    ++readings.queuedCount;
}

TakenReading take_oldest_reading(Readings& readings) {
    if (readings.queuedCount == 0) return readings.newest;
    const TakenReading oldest = readings.queued[readings.queuedFirst];
    readings.queuedFirst = (readings.queuedFirst + 1) % kQueuedReadings;
    --readings.queuedCount;
    return oldest;
}

TakenReading take_newest_reading(Readings& readings) {
    forget_queued_readings(readings);
    return readings.newest;
}

void keep_latest_batch(Readings& readings) {
    while (readings.queuedCount > readings.inBatch) take_oldest_reading(readings);
}

void forget_queued_readings(Readings& readings) {
    readings.queuedFirst = 0;
    readings.queuedCount = 0;
}

}  // namespace vx
