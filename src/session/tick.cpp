#include <algorithm>

#include "link/command.h"
#include "record/file_name.h"
#include "record/periodic_sampling.h"
#include "record/recording_run.h"
#include "session/session.h"

namespace vx {
namespace {

constexpr uint8_t kTicksPerCycle = 5;  // three read ticks in every 0.5 s
// Read ticks without a valid frame before the link counts as lost: the
// counter reaches it on the fifth empty read tick after the last frame's,
// 0.8 to 0.9 s after the last bytes.
constexpr uint8_t kSilentReadTicks = 6;
constexpr uint8_t kWatchdogCap = 255;
// Batches a read tick takes while more waits: after a stall (the program or
// the machine paused) the backlog the kernel kept is read whole.
constexpr int kBacklogBatches = kQueuedReadings / kReadingsPerBatch;

}  // namespace

void Session::tick() {
    if (closing_) return;
    // Without its meter the tick still ends: a publisher keeps its broker's connection at every end.
    if (!linkLoss_.empty()) return tell([](SessionObserver& o) { o.tickEnded(); });
    if (nextTickReads()) readStep();
    if (!linkLoss_.empty()) return;
    if (runAwaitsMeter_ && meter_ready(meter_) && readings_.inBatch > 0) resumeRun();
    if (++tickInCycle_ == kTicksPerCycle) {
        tickInCycle_ = 0;
        tell([](SessionObserver& o) { o.halfSecondPassed(); });
    }
    if (!runAwaitsMeter_ && periodic_sample_due(run_)) storeDueSamples();
    note_tick_ended(readings_);
    tellProblem(journal_sync_step(journal_, run_, files_));
    tell([](SessionObserver& o) { o.tickEnded(); });
}

void Session::readStep() {
    if (!readBatch()) {
        linkFailure("the port failed: " + port_.errorText());
    } else {
        if (link_.silentReadTicks < kWatchdogCap) ++link_.silentReadTicks;
        // Bytes that never make a valid frame (a wrong device, a wrong rate)
        // are no sign of life.
        if (link_.silentReadTicks >= kSilentReadTicks)
            linkFailure(link_.bytesWithoutFrame ? "no valid frame" : "the meter fell silent");
    }
    if (link_.sendGuardTicks > 0) --link_.sendGuardTicks;
}

// Reads what waits, batch by batch behind a carried frame start, and parses
// each. False when the port fails.
bool Session::readBatch() {
    for (int batches = 0;; ++batches) {
        const int waiting = port_.bytesWaiting();
        if (waiting < 0) return false;
        if (batches == kBacklogBatches) {
            // More than any stall leaves: a stream of noise.
            if (waiting > 0) port_.flushInput();
            return true;
        }
        const int wanted = std::min(waiting, kBatchMax - link_.carried);
        if (wanted == 0) return true;
        const int got = port_.read(link_.batch + link_.carried, wanted);
        if (got < 0) return false;
        link_.batchLength = link_.carried + got;
        const ScanResult scan = parseLinkBatch();
        if (scan.validFrames > 0) {
            link_.silentReadTicks = 0;
            link_.bytesWithoutFrame = false;
        } else if (got > 0) {
            link_.bytesWithoutFrame = true;
        }
        if (got < wanted || wanted == waiting) return true;
    }
}

void Session::linkFailure(const std::string& reason) {
    linkLoss_ = reason;
    // The samples of a running recording are written before anything else.
    if (run_.running) interruptRun();
    port_.close();
    tell([&](SessionObserver& o) { o.linkLost(linkLoss_); });
}

// The run goes on, without samples, until the meter is back or the user stops it.
void Session::interruptRun() {
    storeReadingsRead();
    if (run_.sampleCount != 0) saveCurrentFile();
    run_.sampleCount = 0;
    runAwaitsMeter_ = true;
    tellRunState();
}

// Its first sample is one of the readings that came back, as a run's first is.
void Session::resumeRun() {
    runAwaitsMeter_ = false;
    // A meter that restarted meanwhile has its automatic power-off on again.
    if (meter_.autoOffEnabled) {
        run_.restoreAutoOff = true;
        send_command(link_, port_, CMD_AUTO_OFF);
    }
    begin_file(run_, kContinuationFileLetter, clock_, files_);
    keep_latest_batch(readings_);
    tellFileStarted();
    tellRunState();
}

}  // namespace vx
