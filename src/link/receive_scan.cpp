/*
 * Walks a batch of bytes, skipping to each start byte, and passes frames with a right check byte
 * to the event receiver. Reports go out during the scan, in order, and a status report can end it.
 * The result tells the caller how far the scan got and what it counted.
 */
#include "link/receive_scan.h"

#include "link/frame.h"

namespace vx {
namespace {

// Byte positions inside a meter frame.
constexpr int kTypeAt = 1;
constexpr int kData1At = 2;
constexpr int kData2At = 3;
constexpr int kCheckAt = 4;

bool is_reading_type(uint8_t type) { return (type & ~FRAME_RANGE_BIT) == FRAME_READING; }

}  // namespace

ScanResult scan_batch(const uint8_t* bytes, int count, MeterEvents& events) {
    ScanResult result;
    int at = 0;
    while (at < count) {
        const uint8_t* frame = bytes + at;
        if (frame[0] != kStartByte) {
            ++at;
            continue;
        }
        // Leaves the cut-off frame out of the consumed bytes, so it can be completed later.
        if (at + kMeterFrameLength > count) break;
        // A bad frame goes as a block: a start byte inside it is not looked for.
        if (check_byte(frame, kCheckAt) != frame[kCheckAt]) {
            ++result.badCheckFrames;
        } else {
            const uint8_t type = frame[kTypeAt];
            if (type == FRAME_STATUS) {
                ++result.validFrames;
                if (!events.statusReport({frame[kData1At], frame[kData2At]})) {
                    result.end = ScanEnd::Stopped;
                    // The unread rest counts as consumed too, so it is dropped.
                    result.consumed = count;
                    return result;
                }
            } else if (is_reading_type(type)) {
                ++result.validFrames;
                // High byte first, in two's complement: 0xFF 0x38 is -200.
                const auto value = static_cast<int16_t>(static_cast<uint16_t>(frame[kData1At] << 8 | frame[kData2At]));
                events.readingReport({value, (type & FRAME_RANGE_BIT) != 0});
            }
        }
        at += kMeterFrameLength;
    }
    result.consumed = at;
    return result;
}

}  // namespace vx
