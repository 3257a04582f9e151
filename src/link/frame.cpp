#include "link/frame.h"

namespace vx {

uint8_t check_sum_cal(const uint8_t* bytes, int count) {
    uint8_t sum = 0;
    for (int i = 0; i < count; ++i) sum = static_cast<uint8_t>(sum + bytes[i]);
    return static_cast<uint8_t>(sum ^ 0xFF);
}

void transmitt(Context& ctx, int count) {
    ctx.com.ComWrt(ctx.st.comport, ctx.st.txbuf, count);
}

void Trans_cmd(Context& ctx, uint8_t code) {
    auto& st = ctx.st;
    st.txbuf[0] = kStartByte;
    st.txbuf[1] = code;
    st.txbuf[2] = check_sum_cal(st.txbuf, 2);
    st.tx_safe_cnt = 2;
    transmitt(ctx, kCommandFrameLen);
}

}  // namespace vx
