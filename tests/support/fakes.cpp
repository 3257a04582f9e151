#include "tests/support/fakes.h"

#include <algorithm>

#include "link/frame.h"
#include "record/data_file.h"

namespace vx::test {

TestRig::TestRig() {
    ui.loadWindow();
    ui.setValue(DISPLAY_READING, std::string_view(" "));
    ui.setValue(DISPLAY_CAPTURE, std::string_view(" "));
    ui.setAttribute(TICK_TIMER, ATTR_ENABLED, 1);
    log.entries.clear();
}

void TestRig::saveDataFile(DataFiles& to) {
    session.run.file = fileSettings();
    save_data_file(session.run, to, ui);
}

void TestRig::receive(const std::vector<uint8_t>& bytes) {
    com.feed(bytes);
    // The next tick with an even count is a read tick.
    if (session.phases.tickInCycle % 2 == 1) ui.tick();
    ui.tick();
}

void parse_batch(Session& session, const std::vector<uint8_t>& bytes) {
    session.link.batchLength = static_cast<int>(std::min<size_t>(bytes.size(), kBatchMax));
    for (int i = 0; i < session.link.batchLength; ++i) session.link.batch[i] = bytes[i];
    session.parseBatch();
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
    auto raw = static_cast<uint16_t>(value);
    return meterFrame(x1Range ? (FRAME_READING | FRAME_RANGE_BIT) : FRAME_READING,
                      static_cast<uint8_t>(raw >> 8), static_cast<uint8_t>(raw & 0xFF));
}

std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace vx::test
