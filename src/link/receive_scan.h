#pragma once
// Turns a batch of meter bytes into decoded events, in arrival order.
#include <cstdint>

namespace vx {

struct StatusReport {
    uint8_t flags;
    uint8_t errorCode;
};

struct ReadingReport {
    int16_t value;   // counts as the meter sent them
    bool x1Range;    // the frame type's range bit
};

// Receives what the scan decodes.
class MeterEvents {
public:
    virtual ~MeterEvents() = default;
    // False stops the scan: the rest of the batch is not looked at.
    virtual bool statusReport(const StatusReport& report) = 0;
    virtual void readingReport(const ReadingReport& report) = 0;
};

enum class ScanEnd { WholeBatch, Stopped };

struct ScanResult {
    ScanEnd end = ScanEnd::WholeBatch;
    // Bytes dealt with; a frame cut off at the end of the batch is not.
    int consumed = 0;
    // Status and reading frames with a good check byte.
    int validFrames = 0;
    // Frames thrown away for a wrong check byte.
    int badCheckFrames = 0;
};

// Finds each frame's start byte, checks its check byte and hands good frames
// on by type, counting both kinds. A bad frame goes as a block; bytes of an
// unknown type are skipped.
ScanResult scan_batch(const uint8_t* bytes, int count, MeterEvents& events);

}  // namespace vx
