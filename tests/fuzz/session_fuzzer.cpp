// Arbitrary meter bytes, in batches of 0 to 255 or piled up beyond what one
// read tick takes, interleaved with ticks, trigger captures, presses and
// entries in the window's controls, long stretches that fill whole files, and
// failing files and port, against the whole monitor. The input format is
// described in make_seeds.py, which writes the seeds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_checks.h"
#include "tests/support/fakes.h"

namespace {

using vx::test::require;
using vx::test::TestRig;

enum Op : uint8_t { Batch, Tick, Capture, Press, Enter, Stretch, Fault, Close, kOps };

constexpr int kPressable[] = {vx::SW_RECORD, vx::SW_TRIGGER, vx::CHECK_TRIG_ONLY, vx::CHECK_JUDGMENT,
                              vx::SW_MODE,   vx::SW_HOLD, vx::SW_ZERO,          vx::SW_POWER,
                              vx::OPTION_POLARITY,  vx::OPTION_MAGNITUDE, vx::SW_OPEN_DATA};
constexpr int kBoxes[] = {vx::CHECK_TRIG_ONLY, vx::CHECK_JUDGMENT, vx::OPTION_POLARITY, vx::OPTION_MAGNITUDE};
constexpr int kNumeric[] = {vx::NUM_RECORD_CYCLE, vx::NUM_MIN, vx::NUM_MAX};
constexpr int kLongStretchUnit = 256;  // ticks
// Enough ticks for one full file at a 0.1 s cycle and a bit more; keeps each input fast.
constexpr int kStretchBudget = vx::kFileSamples * 5 / 4;

class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool more() const { return at_ < size_; }
    uint8_t byte() { return more() ? data_[at_++] : 0; }
    int16_t word() {
        const int high = byte();
        return static_cast<int16_t>(high << 8 | byte());
    }
    std::vector<uint8_t> bytes(size_t count) {
        if (count > size_ - at_) count = size_ - at_;
        std::vector<uint8_t> out(data_ + at_, data_ + at_ + count);
        at_ += count;
        return out;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

bool isBox(int control) {
    for (int box : kBoxes)
        if (box == control) return true;
    return false;
}

// The file dialog answers in turn: a file chosen, cancelled, failed.
void press(TestRig& rig, int control) {
    if (control == vx::SW_OPEN_DATA) {
        const int answer = 1 - static_cast<int>(rig.ui.fileDialogs().size() % 3);
        rig.ui.answerFileDialog(answer, "/data/VX-350lab/R240303-0905-07.csv");
    }
    if (isBox(control)) rig.ui.toggleBox(control);
    else rig.ui.commit(control);
}

// Each three bytes as the type and data of a whole frame with its check byte:
// this reaches deep into the handling of readings and status without having
// to guess check bytes.
std::vector<uint8_t> framed(const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> frames;
    for (size_t i = 0; i + 3 <= bytes.size(); i += 3) {
        const auto frame = vx::test::meterFrame(bytes[i], bytes[i + 1], bytes[i + 2]);
        frames.insert(frames.end(), frame.begin(), frame.end());
    }
    return frames;
}

// Bytes read on the next read tick, or only queued, so that later ones pile up
// beyond what one read tick takes.
void batch(TestRig& rig, const std::vector<uint8_t>& raw, uint8_t selector) {
    const auto bytes = selector & 2 ? framed(raw) : raw;
    if (selector & 1) rig.com.feed(bytes);
    else rig.receive(bytes);
}

void capture(TestRig& rig, uint8_t selector) {
    if (selector % 3 == 0) rig.ui.rightClick();
    else rig.ui.keyPress(selector % 3 == 1 ? vx::kTriggerKeyCode : 'A');
}

// Ticks with one reading per read tick, so the link stays up while samples
// and captures pile up. Long stretches, up to a change of file, cost most of
// the fuzzer's time: only the op byte 5 itself asks for one.
void stretch(TestRig& rig, Input& in, uint8_t selector, int& budget) {
    const uint8_t shape = in.byte();
    const auto frame = vx::test::readingFrame(in.word(), shape & 1);
    const bool captures = shape & 2;
    const int ticks = selector == 0 ? ((shape >> 2) + 1) * kLongStretchUnit : selector;
    for (int i = 0; i < ticks && budget > 0; ++i, --budget) {
        if (rig.session.nextTickReads()) rig.com.feed(frame);
        rig.ui.tick();
        if (captures) rig.ui.rightClick();
        rig.log.entries.clear();
    }
}

void fault(TestRig& rig, uint8_t selector) {
    switch (selector % 4) {
    case 0: rig.files.failWrite = !rig.files.failWrite; break;
    case 1: rig.files.failMakeDirectory = !rig.files.failMakeDirectory; break;
    case 2: rig.com.failAfterReads(selector / 4); break;
    default: rig.launcher.installed = !rig.launcher.installed; break;
    }
}

// Every file holds its whole header and exactly the samples it counts.
void checkFiles(TestRig& rig) {
    for (auto& [path, text] : rig.files.files) {
        if (text.empty()) continue;
        vx::test::check_data_file(text);
        // Keep the name, so later files of the same second meet it; drop the bytes.
        std::string().swap(text);
    }
}

void checkState(TestRig& rig) {
    require(rig.session.run().sampleCount < vx::kFileSamples, "a full buffer not written at once");
    require(rig.session.readings().queuedCount <= vx::kQueuedReadings, "more readings than slots");
    require(rig.session.link().carried < vx::kMeterFrameLength, "more carried than a frame's start");
    // What the window shows of the run is what the session holds; a run that
    // waits for its meter shows the file it wrote.
    require(rig.ui.text(vx::DISPLAY_DATA_COUNT) == " " || !rig.session.recording() || rig.session.runState() == vx::RunState::AwaitingMeter ||
                rig.ui.text(vx::DISPLAY_DATA_COUNT) == std::to_string(rig.session.run().sampleCount),
            "the count shown is not the run's");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TestRig rig;
    // Start from a meter that is on and ready, so readings and recordings are reachable.
    rig.receive(vx::test::statusFrame(0x01));
    Input in(data, size);
    int stretchBudget = kStretchBudget;
    bool closed = false;
    while (in.more() && !closed) {
        const uint8_t op = in.byte();
        const auto selector = static_cast<uint8_t>(op / kOps);
        switch (op % kOps) {
        case Batch: batch(rig, in.bytes(in.byte()), selector); break;
        case Tick: rig.ui.tick(); break;
        case Capture: capture(rig, selector); break;
        case Press: press(rig, kPressable[selector % std::size(kPressable)]); break;
        case Enter: rig.ui.enterValue(kNumeric[selector % std::size(kNumeric)], in.word() / 10.0); break;
        case Stretch: stretch(rig, in, selector, stretchBudget); break;
        case Fault: fault(rig, selector); break;
        default: rig.ui.close(), closed = true; break;
        }
        checkFiles(rig);
        checkState(rig);
    }
    return 0;
}
