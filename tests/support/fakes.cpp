#include "tests/support/fakes.h"

#include "app/window_events.h"
#include "link/frame.h"
#include "link/receive_scan.h"

namespace vx::test {

TestRig::TestRig() {
    events = std::make_unique<WindowEvents>(ctx);
    ui.setEventHandler(events.get());
    st.mWin = ui.LoadPanel();
    ui.SetCtrlVal(TEXTMSG_CUR, std::string_view(" "));
    ui.SetCtrlVal(TEXTMSG_TRIG, std::string_view(" "));
    ui.SetCtrlAttribute(TIMER, ATTR_ENABLED, 1);
    log.entries.clear();
}

void TestRig::receive(const std::vector<uint8_t>& bytes) {
    com.feed(bytes);
    // The next tick with an even count is a read tick.
    if (st.tick_cnt % 2 == 1) ui.tick();
    ui.tick();
}

void TestRig::parse(const std::vector<uint8_t>& bytes) {
    st.rx_cnt = static_cast<uint8_t>(bytes.size());
    for (size_t i = 0; i < bytes.size() && i < 256; ++i) st.rxbuf[i] = bytes[i];
    RX_cmd_Data_Anal(ctx);
}

std::vector<uint8_t> meterFrame(uint8_t type, uint8_t data1, uint8_t data2) {
    std::vector<uint8_t> f{kStartByte, type, data1, data2, 0};
    f[4] = check_sum_cal(f.data(), 4);
    return f;
}

std::vector<uint8_t> statusFrame(uint8_t flags, uint8_t errorCode) {
    return meterFrame(FRAME_STATUS, flags, errorCode);
}

std::vector<uint8_t> readingFrame(int16_t value, bool x1Range) {
    auto raw = static_cast<uint16_t>(value);
    return meterFrame(x1Range ? (FRAME_READING | FRAME_RANGE_BIT) : FRAME_READING,
                      static_cast<uint8_t>(raw >> 8), static_cast<uint8_t>(raw & 0xFF));
}

std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace vx::test
