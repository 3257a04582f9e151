/*
 * Models the meter as a clock plus a queue of due events. Time moves only through advanceTo, which
 * runs readings, status frames, the end of loading and timed faults at their own moments. Command
 * bytes enter through receive, which first catches up with the clock, then parses and presses
 * keys, then reports any change of status. Frames and parsed commands pile up in out_ and
 * commands_ until the caller takes them.
 */
#include "meter_sim.h"

#include <algorithm>
#include <utility>

#include "link/frame.h"
#include "magnet_signal.h"

namespace vx::sim {

MeterSim::MeterSim(const SimOptions& options) : options_(options), mode_(options.mode) {
    if (options_.startOn) {
        powerOn();
        // A meter that starts on is ready at once, so the loading just begun by powerOn is
        // cancelled.
        loading_ = false;
        loadingEndMs_ = kNever;
    }
}

void MeterSim::powerOn() {
    // A meter starts afresh: loading, in its chosen mode, no hold, no zero,
    // automatic power-off enabled.
    on_ = true;
    loading_ = true;
    loadingEndMs_ = now_ + kLoadingMs;
    hold_ = false;
    autoOffDisabled_ = false;
    mode_ = options_.mode;
    zeroOffsetmT_ = 0;
    last_ = {};
}

uint8_t MeterSim::statusFlags() const {
    if (!on_) return 0;
    uint8_t flags = STATUS_POWER;
    if (hold_) flags |= STATUS_HOLD;
    if (loading_) flags |= STATUS_LOADING;
    else if (last_.over) flags |= STATUS_OVER_RANGE;
    if (autoOffDisabled_) flags |= STATUS_AUTO_OFF_DISABLED;
    // AC reports the range of its latest reading: 2 for x1, 3 for x10.
    int mode = static_cast<int>(mode_);
    // A reading of type 0xAA leaves the mode at 2 and 0xA2 makes it 3. Before the first AC reading
    // last_ is empty, its type is 0, and 3 is reported.
    if (mode_ == MeterMode::Ac && !(last_.type & FRAME_RANGE_BIT)) mode = 3;
    return static_cast<uint8_t>(flags | (mode << STATUS_MODE_SHIFT));
}

uint8_t MeterSim::errorCode() const {
    const auto& e = options_.errorCode;
    return on_ && e.value != 0 && now_ >= e.fromMs ? static_cast<uint8_t>(e.value) : 0;
}

int64_t MeterSim::nextEventMs() const {
    int64_t next = std::min({nextReadingMs_, nextStatusMs_, loadingEndMs_});
    // An error start counts only while it lies ahead; once passed it would be returned again and
    // again, and the loop in advanceTo would never end.
    if (options_.errorCode.value != 0 && options_.errorCode.fromMs > now_)
        next = std::min(next, options_.errorCode.fromMs);
    if (options_.burstBytes.value != 0 && !burstSent_) next = std::min(next, options_.burstBytes.fromMs);
    return next;
}

void MeterSim::advanceTo(int64_t ms) {
    // Each event runs at its own time, however late the call: a step from 0 to 250 ms still takes
    // the readings of 100 and 200 separately. A time already passed runs nothing.
    for (int64_t next = nextEventMs(); next <= ms; next = nextEventMs()) runEventsAt(next);
    now_ = std::max(now_, ms);
    sendGarbage();
}

// A wrong device or a wrong rate: bytes at their pace, none of them a start byte.
void MeterSim::sendGarbage() {
    const auto& g = options_.garbageRate;
    if (g.value == 0 || now_ < g.fromMs || now_ >= options_.silentAtMs) return;
    // Counted from the start of the fault, not from the last call, so fractions are not lost: 1500
    // bytes a second gives 4 after 3 ms and 15 after 10 ms.
    const int64_t due = static_cast<int64_t>(g.value) * (now_ - g.fromMs) / 1000;
    for (; garbageSent_ < due; ++garbageSent_) out_.push_back(static_cast<uint8_t>(0xA0 | (garbageSent_ & 0x0F)));
}

void MeterSim::runEventsAt(int64_t ms) {
    now_ = ms;
    // Loading ends before the reading is considered, so a reading due at the same millisecond is
    // already sent.
    if (ms >= loadingEndMs_) {
        loading_ = false;
        loadingEndMs_ = kNever;
    }
    bool reading = false;
    if (ms >= nextReadingMs_) {
        // Moves on even when off or loading, which keeps the rhythm and lets advanceTo get past
        // this moment.
        nextReadingMs_ += kReadingIntervalMs;
        reading = on_ && !loading_;
        // Taken before the status, whose over-range bit and AC range follow it.
        if (reading) last_ = nextReading();
    }
    bool periodic = ms >= nextStatusMs_;
    if (periodic) nextStatusMs_ += kStatusIntervalMs;
    // Between the periodic ones a status goes out only if something changed, and ahead of the
    // reading it describes.
    sendStatus(periodic);
    if (reading) send(readingFrame(last_.type, last_.counts));
    if (options_.burstBytes.value != 0 && !burstSent_ && ms >= options_.burstBytes.fromMs) sendBurst();
}

double MeterSim::fieldNow() const { return options_.fixedMilliTesla.value_or(magnetField(now_)); }

Reading MeterSim::nextReading() {
    if (options_.counter) {
        // From 0 the first number is 1; 14999 gives 15000, and 15000 gives 1 again. In hold the
        // same number is repeated.
        if (!hold_) counter_ = counter_ % kCounterTop + 1;
        return {FRAME_READING, static_cast<int16_t>(counter_), false};
    }
    // In hold the old field is sent again, so a ZERO pressed meanwhile shows only after hold is
    // released.
    if (!hold_) shownmT_ = fieldNow() - zeroOffsetmT_;
    return readingFor(mode_, shownmT_);
}

void MeterSim::sendStatus(bool evenIfUnchanged) {
    int flags = statusFlags(), error = errorCode();
    // The last values start at -1, which no real status equals, so the first one is always sent.
    if (!evenIfUnchanged && flags == lastFlags_ && error == lastError_) return;
    lastFlags_ = flags;
    lastError_ = error;
    send(statusFrame(static_cast<uint8_t>(flags), static_cast<uint8_t>(error)));
}

bool MeterSim::faultDue(const TimedFault& fault, long& count) const {
    // The count rises only once the fault is active, because && stops earlier. With a value of 3,
    // the 3rd, 6th and 9th frames from then on are hit.
    return fault.value != 0 && now_ >= fault.fromMs && ++count % fault.value == 0;
}

void MeterSim::send(MeterFrame frame) {
    if (now_ >= options_.silentAtMs || garbageOnly()) return;
    if (faultDue(options_.strayEvery, strayCount_)) out_.push_back(kStartByte);
    // Flipping all the bits guarantees that the byte differs from the right one.
    if (faultDue(options_.badCheckEvery, badCheckCount_)) frame[4] ^= 0xFF;
    out_.insert(out_.end(), frame.begin(), frame.end());
}

bool MeterSim::garbageOnly() const {
    return options_.garbageRate.value != 0 && now_ >= options_.garbageRate.fromMs;
}

void MeterSim::sendBurst() {
    // Set even if silence or garbage suppresses the burst; otherwise nextEventMs would keep
    // returning this moment and advanceTo would loop forever.
    burstSent_ = true;
    if (now_ >= options_.silentAtMs || garbageOnly()) return;
    // Whole frames of what the meter reports anyway, all at once.
    bool readings = on_ && !loading_;
    MeterFrame frame = readings ? readingFrame(last_.type, last_.counts)
                                : statusFrame(statusFlags(), errorCode());
    // Rounds up to whole frames: with five-byte frames, 12 bytes become 3 frames.
    int frames = (options_.burstBytes.value + kMeterFrameLength - 1) / kMeterFrameLength;
    for (int i = 0; i < frames; ++i) out_.insert(out_.end(), frame.begin(), frame.end());
}

void MeterSim::receive(const uint8_t* bytes, size_t count, int64_t ms) {
    // Events due before the bytes arrived must still see the state from before the key press.
    advanceTo(ms);
    rx_.insert(rx_.end(), bytes, bytes + count);
    parseCommands();
    sendStatus(false);
}

void MeterSim::parseCommands() {
    using Kind = ReceivedCommand::Kind;
    size_t p = 0;
    while (p < rx_.size()) {
        auto at = rx_.begin() + static_cast<long>(p);
        if (rx_[p] != kStartByte) {
            commands_.push_back({now_, {rx_[p]}, Kind::Stray});
            ++p;
            continue;
        }
        // An incomplete frame stays in rx_ and is tried again when receive adds more bytes.
        if (p + kCommandFrameLength > rx_.size()) break;  // the rest is still on its way
        std::vector<uint8_t> frame(at, at + kCommandFrameLength);
        Kind kind = check_byte(frame.data(), 2) == frame[2] ? press(frame[1]) : Kind::BadCheck;
        commands_.push_back({now_, std::move(frame), kind});
        p += kCommandFrameLength;
    }
    rx_.erase(rx_.begin(), rx_.begin() + static_cast<long>(p));
}

ReceivedCommand::Kind MeterSim::press(uint8_t code) {
    using Kind = ReceivedCommand::Kind;
    switch (code) {
    case CMD_POWER:
        if (on_) on_ = loading_ = hold_ = false, loadingEndMs_ = kNever;
        else powerOn();
        return Kind::Command;
    case CMD_HOLD:
    case CMD_ZERO:
    case CMD_MODE:
    case CMD_AUTO_OFF: break;
    default: return Kind::UnknownCode;
    }
    // Like the real keys, these do nothing while the meter is off or loading.
    if (!on_ || loading_) return Kind::Command;
    // ZERO stores the field without the present offset, so a second press replaces the offset
    // instead of adding to it.
    if (code == CMD_HOLD) hold_ = !hold_;
    else if (code == CMD_ZERO) zeroOffsetmT_ = fieldNow();
    else if (code == CMD_AUTO_OFF) autoOffDisabled_ = !autoOffDisabled_;
    else if (!hold_) {
        // MODE is refused in hold.
        mode_ = static_cast<MeterMode>((static_cast<int>(mode_) + 1) % 3);
        // Drops the old mode's over-range flag and range, which the status sent right after this
        // would otherwise carry.
        last_ = {};
    }
    return Kind::Command;
}

std::vector<uint8_t> MeterSim::takeOutput() { return std::exchange(out_, {}); }

std::vector<ReceivedCommand> MeterSim::takeCommands() { return std::exchange(commands_, {}); }

}  // namespace vx::sim
