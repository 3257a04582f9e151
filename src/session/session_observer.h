#pragma once
// What the session tells its front end, after the fact and one way: an
// observer watches and never steers the session. Every call comes on the
// session's thread; none may keep the session waiting.
#include <cstdint>
#include <span>

#include "judge/verdict.h"
#include "meter/shown_reading.h"

namespace vx {

// The judgment as the window's fields set it.
struct JudgmentLimits {
    bool on = false;
    float minimum = 0.0f, maximum = 0.0f;  // mT, as judged

    bool operator==(const JudgmentLimits&) const = default;
};

// Each call does nothing here: this class itself is the observer of a
// session nobody watches.
class SessionObserver {
public:
    virtual ~SessionObserver() = default;

    // The readings of a batch the reading display took, in arrival order,
    // each in the mode it came in. None while the meter is off, loading or
    // in error, nor while the display skips the readings after MODE.
    virtual void readingsTaken(std::span<const ShownReading> /*readings*/) {}
    // The meter stopped giving readings: it reported an error, was switched
    // off, or began loading.
    virtual void meterError(uint8_t /*errorCode*/) {}
    virtual void meterOff() {}
    virtual void meterLoading() {}
    // A trigger capture of the latest reading, judged as the window shows it.
    virtual void captureTaken(const ShownReading& /*reading*/, Verdict /*verdict*/) {}
    virtual void recordingStarted() {}
    virtual void recordingEnded() {}
    virtual void judgmentChanged(const JudgmentLimits& /*limits*/) {}
    // The end of every 0.1 s tick: the moment to show what the calls before it changed.
    virtual void tickEnded() {}
};

}  // namespace vx
