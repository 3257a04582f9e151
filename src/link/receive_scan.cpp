#include "link/receive_scan.h"

#include "link/frame.h"
#include "meter/reading_frame.h"
#include "meter/status_frame.h"

namespace vx {
namespace {

// Byte positions inside a meter frame.
constexpr int kTypeAt = 1;
constexpr int kData1At = 2;
constexpr int kData2At = 3;
constexpr int kCheckAt = 4;

// A full batch is all reading frames at most: each of them gets a slot.
static_assert(kStbySlots * kMeterFrameLen >= kBatchMax);

bool is_reading_type(uint8_t type) { return (type & ~FRAME_RANGE_BIT) == FRAME_READING; }

}  // namespace

void RX_cmd_Data_Anal(Context& ctx) {
    auto& st = ctx.st;
    bool readingSeen = false;
    st.buf_count = 0;
    const int end = st.rx_cnt;
    int p = 0;
    while (p < end) {
        const uint8_t* frame = st.rxbuf + p;
        if (frame[0] != kStartByte) {
            ++p;
            continue;
        }
        if (p + kMeterFrameLen > end) break;
        // A bad frame goes as a block: a start byte inside it is not looked for.
        if (check_sum_cal(frame, kCheckAt) == frame[kCheckAt]) {
            const uint8_t type = frame[kTypeAt];
            if (type == FRAME_STATUS) {
                if (!handle_status_frame(ctx, frame[kData1At], frame[kData2At])) return;
            } else if (is_reading_type(type) && st.power_state) {
                handle_reading_frame(ctx, frame[kData1At], frame[kData2At], (type & FRAME_RANGE_BIT) != 0);
                readingSeen = true;
            }
        }
        p += kMeterFrameLen;
    }
    if (readingSeen) reading_display_step(ctx);
    start_lock_check(ctx);
}

}  // namespace vx
