/*
 * Wires a session and its presenter to fakes and builds the meter frames that drive them. Bytes
 * reach the session either through the serial queue and timer ticks, or straight through the batch
 * parser, which skips the port.
 */
#include "tests/support/fakes.h"

#include <algorithm>

#include "link/frame.h"
#include "record/csv_text.h"

namespace vx::test {

TestRig::TestRig(SessionObserver* observer)
    : owned(std::make_unique<Session>(SessionServices{com, clock, files})) {
    if (observer) session.addObserver(*observer);
    presenter.start();
    // Starting the presenter may leave entries in the log; clearing them lets a test see only what
    // it causes itself.
    log.entries.clear();
}

void TestRig::receive(const std::vector<uint8_t>& bytes) {
    com.feed(bytes);
    // When the next tick is not a reading one, an extra tick goes first, so that the last tick
    // here is the one that reads.
    if (!session.nextTickReads()) ui.tick();
    ui.tick();
}

void TestRig::meterReady(uint8_t mode) { parse(statusFrame(onFlags(mode)) + readingFrame(0)); }

void parse_batch(Session& session, const std::vector<uint8_t>& bytes) {
    // A batch is cut at `kBatchMax`; bytes beyond it are dropped, not parsed later.
    session.parseBatch(bytes.data(), static_cast<int>(std::min<size_t>(bytes.size(), kBatchMax)));
}

std::string file_text(const FileSettings& file, std::initializer_list<int32_t> samples) {
    return data_file_text(file, FixedClock{}.time, std::span<const int32_t>(samples.begin(), samples.size()));
}

std::vector<uint8_t> meterFrame(uint8_t type, uint8_t data1, uint8_t data2) {
    std::vector<uint8_t> f{kStartByte, type, data1, data2, 0};
    f[4] = check_byte(f.data(), 4);
    return f;
}

std::vector<uint8_t> statusFrame(uint8_t flags, uint8_t errorCode) {
    return meterFrame(FRAME_STATUS, flags, errorCode);
}

std::vector<uint8_t> readingFrame(int16_t value, bool x1Range) {
    // The value travels in two's complement, high byte first: -2 becomes 0xFFFE, sent as 0xFF then
    // 0xFE.
    auto raw = static_cast<uint16_t>(value);
    return meterFrame(x1Range ? (FRAME_READING | FRAME_RANGE_BIT) : FRAME_READING,
                      static_cast<uint8_t>(raw >> 8), static_cast<uint8_t>(raw & 0xFF));
}

std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace vx::test
