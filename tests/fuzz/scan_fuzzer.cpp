// Arbitrary meter bytes, in batches of 0 to 255, interleaved with ticks, trigger
// captures and presses of the window's controls, against the whole monitor.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tests/support/fakes.h"
#include "window/control_groups.h"

namespace {

constexpr int kPressable[] = {vx::SW_RECORD, vx::SW_TRIG, vx::CHECK_JUDGE_TRIG, vx::SW_MODE,
                              vx::SW_HOLD,   vx::SW_ZERO, vx::SW_POWER,         vx::CKBOX_NS,
                              vx::CKBOX_NONE};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vx::test::TestRig rig;
    // Start from a meter that is on and ready, so readings and recordings are reachable.
    rig.receive(vx::test::statusFrame(0x01));
    size_t i = 0;
    while (i < size) {
        const uint8_t op = data[i++];
        switch (op % 5) {
        case 0: {  // one batch of bytes from the meter
            size_t len = i < size ? data[i++] : 0;
            if (len > size - i) len = size - i;
            rig.receive(std::vector<uint8_t>(data + i, data + i + len));
            i += len;
            break;
        }
        case 1: rig.ui.tick(); break;
        case 2: rig.ui.rightClick(); break;
        case 3: rig.ui.toggleBox(vx::CHECK_JUDGE); break;
        default: {
            const int control = kPressable[(op / 5) % std::size(kPressable)];
            if (control == vx::CHECK_JUDGE_TRIG || control == vx::CKBOX_NS || control == vx::CKBOX_NONE)
                rig.ui.toggleBox(control);
            else
                rig.ui.commit(control);
            break;
        }
        }
        rig.files.files.clear();  // keep memory flat over long inputs
    }
    return 0;
}
