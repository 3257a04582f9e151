// Throughput of the receive scan, Session::parseBatch, on what the simulated
// meter sends, in full batches of 255 bytes as a read tick hands them over,
// each followed by the window's update: on the fake window (the core and the
// presenter) and on the real window (offscreen, not painted), next to the
// 1,920 bytes a second the link carries at most.
// Usage: scan_bench [SECONDS_PER_WINDOW]
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "link/frame.h"
#include "link/receive_scan.h"
#include "meter_sim.h"
#include "desktop/image_files.h"
#include "desktop/qt_ui.h"
#include "tests/support/fakes.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kLinkBytesPerSecond = 19200.0 / 10;  // 8N1: ten bits a byte
constexpr int64_t kMeterMinutes = 10;

// Ten minutes of the meter at its normal cadence, cut into whole-frame batches.
std::vector<std::vector<uint8_t>> meter_batches() {
    vx::sim::MeterSim sim{vx::sim::SimOptions{}};
    std::vector<uint8_t> stream;
    for (int64_t ms = 0; ms <= kMeterMinutes * 60000; ms += 10) {
        sim.advanceTo(ms);
        const auto out = sim.takeOutput();
        stream.insert(stream.end(), out.begin(), out.end());
    }
    constexpr size_t kBatch = vx::kBatchMax / vx::kMeterFrameLength * vx::kMeterFrameLength;
    std::vector<std::vector<uint8_t>> batches;
    for (size_t p = 0; p < stream.size(); p += kBatch)
        batches.emplace_back(stream.begin() + p, stream.begin() + std::min(stream.size(), p + kBatch));
    return batches;
}

// Bytes a second the scan gets through on `session`, batch after batch, for
// `seconds`; the window shows what changed after each batch, as after a read tick.
double scan_rate(vx::Session& session, vx::WindowPresenter& presenter,
                 const std::vector<std::vector<uint8_t>>& batches, double seconds) {
    size_t bytes = 0;
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        for (const auto& batch : batches) {
            session.parseBatch(batch.data(), static_cast<int>(batch.size()));
            presenter.showChanges();
            bytes += batch.size();
        }
    }
    return static_cast<double>(bytes) / std::chrono::duration<double>(Clock::now() - start).count();
}

void report(const char* window, double rate) {
    std::printf("  %-40s %12.0f bytes/s = %8.0f x the link's %.0f bytes/s\n", window, rate,
                rate / kLinkBytesPerSecond, kLinkBytesPerSecond);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const double seconds = argc > 1 ? std::max(0.1, std::atof(argv[1])) : 2.0;
    const auto batches = meter_batches();
    size_t total = 0;
    for (const auto& b : batches) total += b.size();
    std::printf("receive scan: %zu bytes of the simulated meter (%lld min), in batches of up to %d bytes\n", total,
                static_cast<long long>(kMeterMinutes), vx::kBatchMax);

    vx::test::TestRig fake;
    report("core, fake window:", scan_rate(fake.session, fake.presenter, batches, seconds));

    vx::QtUi ui(vx::standard_image_folders());
    vx::test::FakeSerial com;
    vx::test::FixedClock clock;
    vx::test::MemoryFiles files;
    vx::test::FakeLauncher launcher;
    // On the heap: a file's samples live in it.
    auto session = std::make_unique<vx::Session>(vx::SessionServices{com, clock, files});
    vx::WindowPresenter presenter(*session, ui, files, launcher);
    presenter.start();
    ui.setAttribute(vx::TICK_TIMER, vx::ATTR_ENABLED, 0);
    report("real window (offscreen, not painted):", scan_rate(*session, presenter, batches, seconds));
    return 0;
}
