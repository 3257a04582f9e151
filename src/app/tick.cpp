/*
 * Does the monitor's periodic work on each timer tick: reads and parses the meter's bytes, blinks
 * the window's signs and steps the periodic sampling. A counter running from 0 to 4 shares out the
 * work, with reads on its even values and blinks when it wraps. Silence is counted across read
 * ticks, and too much of it ends the run just as a failing port does.
 */
#include "app/tick.h"

#include <algorithm>
#include <string_view>

#include "app/startup.h"
#include "link/receive_scan.h"
#include "meter/display_texts.h"
#include "record/periodic_sampling.h"
#include "record/recording_run.h"
#include "window/colours.h"
#include "window/control_ids.h"
#include "window/images.h"

namespace vx {
namespace {

constexpr uint8_t kTicksPerCycle = 5;      // the blink step closes each cycle: 0.5 s
constexpr uint8_t kSilentReadTicks = 6;    // the fifth empty read tick after bytes
constexpr uint8_t kWatchdogCap = 255;
constexpr std::string_view kLoadingBlank = "     ";

// The counter wraps at 5, so reads fall on 0, 2 and 4 and then on 0 again: the gaps are two, two
// and one ticks.
bool is_read_tick(uint8_t tickCnt) { return tickCnt % 2 == 0; }

// Flips a blink phase and tells the new one.
bool flip(uint8_t& phase) {
    phase = !phase;
    return phase != 0;
}

// Reads what waits, at most one batch, and parses it. False when the port fails.
bool read_batch(Context& ctx) {
    auto& st = ctx.st;
    const int waiting = ctx.com.GetInQLen(st.comport);
    if (waiting < 0) return false;
    // The limit of 255 keeps the count within its 8 bits and the batch within rxbuf.
    st.rx_cnt = static_cast<uint8_t>(std::min(waiting, kBatchMax));
    if (st.rx_cnt == 0) return true;
    for (int i = 0; i < st.rx_cnt; ++i) {
        const int byte = ctx.com.ComRdByte(st.comport);
        if (byte < 0) return false;
        st.rxbuf[i] = static_cast<uint8_t>(byte);
    }
    RX_cmd_Data_Anal(ctx);
    // Whatever is still queued after the batch is dropped, so the next read starts with newer
    // bytes.
    ctx.com.FlushInQ(st.comport);
    st.rx_ack_cnt = 0;
    return true;
}

// The timer is stopped before the popup, so that ticks cannot report the same failure again.
void link_failure(Context& ctx) {
    ctx.ui.SetCtrlAttribute(TIMER, ATTR_ENABLED, 0);
    // The samples of a running recording are written before the program ends.
    if (ctx.st.recording_data) record_off_fun(ctx, true);
    DisplayRS232Error(ctx);
    ctx.ui.QuitUserInterface(0);
}

void read_step(Context& ctx) {
    auto& st = ctx.st;
    if (read_batch(ctx)) {
        // A batch sets the count to 0 and this line makes it 1 in the same tick; five empty reads
        // then bring it to 6, the limit. The cap keeps the 8-bit count from wrapping to 0.
        if (st.rx_ack_cnt < kWatchdogCap) ++st.rx_ack_cnt;
        if (st.rx_ack_cnt >= kSilentReadTicks) link_failure(ctx);
    } else {
        link_failure(ctx);
    }
    if (st.tx_safe_cnt > 0) --st.tx_safe_cnt;
}

// Each sign flips a phase of its own, and only while its condition holds; a phase keeps its value
// in between.
void blink_step(Context& ctx) {
    auto& st = ctx.st;
    if (st.power_state && st.load_state)
        ctx.ui.SetCtrlVal(TEXTMSG_CUR, flip(st.blink_phase) ? kLoadingBlank : kNoValueText);
    if (st.recording_data)
        ctx.ui.SetCtrlAttribute(TEXTTITLE_REC, ATTR_TEXT_COLOR, flip(st.rec_blink_phase) ? kRed : kWhite);
    if (st.In_Trig_mode)
        ctx.ui.SetCtrlAttribute(SW_TRIG, ATTR_IMAGE_FILE,
                                flip(st.trig_blink_phase) ? img::kTriggerLit : img::kTrigger);
    if (st.range_err)
        ctx.ui.DisplayImageFile(PICTURE_3, flip(st.alarm_blink_phase) ? img::kLimitsCrossed : img::kLimitsInOrder);
}

}  // namespace

int Time_process(Context& ctx, int, int, int event, void*, int, int) {
    if (event != EVENT_TIMER_TICK) return 0;
    auto& st = ctx.st;
    if (is_read_tick(st.tick_cnt)) read_step(ctx);
    if (++st.tick_cnt == kTicksPerCycle) {
        st.tick_cnt = 0;
        blink_step(ctx);
    }
    periodic_sampling_step(ctx);
    return 0;
}

}  // namespace vx
