#include "posix/meter_listening.h"

#include <chrono>
#include <thread>

#include "link/link_state.h"
#include "link/receive_scan.h"
#include "posix/posix_serial_port.h"

namespace vx {
namespace {

// Counts what the scan finds and nothing else.
class FrameCounter : public MeterEvents {
public:
    bool statusReport(const StatusReport&) override { return true; }
    void readingReport(const ReadingReport&) override {}
};

constexpr int kPollMs = 20;

}  // namespace

bool meter_answers(const std::string& device, int ms) {
    PosixSerialPort port;
    if (port.open(device) != 0) return false;
    uint8_t bytes[kBatchMax];
    int held = 0;
    FrameCounter counter;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    do {
        const int got = port.read(bytes + held, kBatchMax - held);
        if (got < 0) return false;
        held += got;
        const ScanResult scan = scan_batch(bytes, held, counter);
        if (scan.validFrames > 0) return true;
        // Keep what may be the start of a frame; the rest was no frame.
        const int kept = held - scan.consumed;
        for (int i = 0; i < kept; ++i) bytes[i] = bytes[scan.consumed + i];
        held = kept;
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

}  // namespace vx
