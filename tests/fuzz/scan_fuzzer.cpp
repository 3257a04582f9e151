// The receive scan alone: arbitrary bytes as one batch, and a sink that stops
// the scan after as many reports as the first byte says. Nothing but the scan
// runs, so that it is fuzzed at hundreds of thousands of inputs a second.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "link/frame.h"
#include "tests/fuzz/fuzz_checks.h"
#include "link/receive_scan.h"

namespace {

using vx::test::require;

class CountingSink : public vx::MeterEvents {
public:
    explicit CountingSink(int stopAfter) : stopAfter_(stopAfter) {}
    bool statusReport(const vx::StatusReport&) override {
        require(!stopped, "a report after the scan was stopped");
        ++reports;
        stopped = reports == stopAfter_;
        return !stopped;
    }
    void readingReport(const vx::ReadingReport&) override {
        require(!stopped, "a report after the scan was stopped");
        ++reports;
    }
    int reports = 0;
    bool stopped = false;

private:
    int stopAfter_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // 0: never stopped; else stopped by that status report.
    CountingSink sink(data[0]);
    const uint8_t* bytes = data + 1;
    const int count = static_cast<int>(size - 1);
    const vx::ScanResult scan = vx::scan_batch(bytes, count, sink);

    require(scan.consumed >= 0 && scan.consumed <= count, "consumed outside the batch");
    require(scan.validFrames == sink.reports, "valid frames and reports disagree");
    require((scan.validFrames + scan.badCheckFrames) * vx::kMeterFrameLength <= scan.consumed,
            "more frames than bytes consumed");
    require((scan.end == vx::ScanEnd::Stopped) == sink.stopped, "a stop not told, or told without a stop");
    if (scan.end == vx::ScanEnd::WholeBatch) {
        // Only the start of a frame cut off at the end is left for the next batch.
        const int left = count - scan.consumed;
        require(left < vx::kMeterFrameLength, "more left than a frame's start");
        require(left == 0 || bytes[scan.consumed] == vx::kStartByte, "what is left is no frame's start");
    }
    return 0;
}
