#pragma once
// Every program-wide variable of the monitor. One instance per run; each test
// makes a fresh one. Names, widths and initial values are the program's own.
#include <array>
#include <cstdint>

namespace vx {

inline constexpr int kFileSamples = 12000;   // samples per data file
inline constexpr int kBatchMax = 255;        // bytes parsed per read tick
inline constexpr int kStbySlots = 51;        // a 255-byte batch holds 51 frames

struct MonitorState {
    // link and window
    int32_t mWin = 0;
    int32_t comport = 0;
    int32_t RS232Error = 0;
    char ErrorMessage[100] = {};
    uint8_t rxbuf[256] = {};
    uint8_t rx_cnt = 0;
    uint8_t txbuf[10] = {};
    uint8_t tx_safe_cnt = 0;
    uint8_t rx_ack_cnt = 0;

    // meter state
    uint8_t power_state = 0;
    uint8_t load_state = 1;
    uint8_t old_state = 0xFF;
    uint8_t measure_mode = 0;
    uint8_t old_mea_mode = 0;
    uint8_t peakHold = 0;
    uint8_t once_exe = 0;
    uint8_t mOver_lange = 0;
    uint8_t auto_AC_x1 = 0;
    uint8_t auto_off_chk = 0;
    uint8_t error_gen = 0;
    uint8_t one_check_start = 0;
    uint8_t pass_cnt = 0;

    // readings
    int32_t measure_val = 0;
    int32_t stby_buf[kStbySlots] = {};
    uint16_t buf_count = 0;

    // recording
    uint8_t recording_data = 0;
    uint8_t rec_sw_active = 0;
    uint8_t continue_rec = 0;
    int32_t rec_Tgap = 0;
    uint16_t measure_Tick = 0;
    int32_t data_buf[kFileSamples + 10] = {};
    uint16_t data_count = 0;
    int32_t TRIG_cnt = 0;
    int32_t max_value = 0;
    uint8_t auto_off_bak = 0;
    int32_t year = 0, mon = 0, day = 0, hr = 0, min = 0, sec = 0;
    char file_name[260] = {};
    char ofile_name[260] = {};
    char dir_name[260] = {};

    // trigger and judgment
    uint8_t In_Trig_mode = 0;
    uint8_t bakup_Trig_mode = 0;
    uint8_t Judge_sel = 0;
    uint8_t range_err = 0;
    int32_t trig_value = 0;

    // tick state; the loading and trigger blinks have phases of their own so
    // that both blink when both apply
    uint8_t tick_cnt = 0;
    uint8_t blink_phase = 0;
    uint8_t trig_blink_phase = 0;
    uint8_t rec_blink_phase = 0;
    uint8_t alarm_blink_phase = 0;
    uint8_t alt_pick = 0;
};

}  // namespace vx
