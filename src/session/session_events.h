#pragma once
// What the session tells every front end, after the fact and one way: an
// observer watches and never steers the session from inside a call. Every
// call comes on the session's thread and returns at once, with one exception:
// a notice the user must see before anything else (programGoesOn false) may
// be answered in a modal dialog inside the call, whose event loop can run
// the session's ticks and commands meanwhile. That is safe only because the
// session sends such a notice as the last step of what it does (a run that
// cannot start, runs recovered, a port that cannot be opened), its state
// already whole; a new one must come last too.
#include <cstdint>
#include <span>
#include <string_view>

#include "judge/judgment.h"
#include "meter/meter_keys.h"
#include "meter/meter_status.h"
#include "meter/shown_reading.h"
#include "record/journal_recovery.h"
#include "record/result_record.h"
#include "record/run_settings.h"

namespace vx {

// What a status report changed.
enum class MeterChange : uint8_t {
    SwitchedOn,    // a meter that was off reports itself on
    SwitchedOff,   // a meter that was on reports itself off
    ReportedOff,   // every report of the meter off, after SwitchedOff when there is one
    Loading,       // a report of a meter that is loading, with changed flags
    Ready,         // loading ended, or the first report of a ready meter
    FlagsApplied,  // hold, over range, mode and automatic power-off of a ready meter
};

struct MeterStatusChanged {
    MeterChange change;
    const MeterStatus& meter;
    bool firstOffReport = false;  // ReportedOff: the first since the start
};

// The reading display after a batch with readings, or after every status
// report that carries an error code (the display shows the error again).
struct ReadingShown {
    ShownReading reading;
    Pole pole = Pole::None;
    // False while the display skips the updates after MODE; over range is always shown.
    bool valueShown = true;
    uint8_t errorCode = 0;  // not 0: the display shows the meter's error instead
    // The readings of the batch in arrival order, each in the mode it came
    // in; empty while the meter is loading or in error, and while the mode may
    // still be the old one after MODE.
    std::span<const ShownReading> batch;
};

// A data file the run wrote: where, and its record (its name as written,
// its number in the run, its samples).
struct FileWritten {
    std::string_view path;
    const ResultRecord& record;
    // Not empty when the name the file was begun under was taken by then.
    std::string_view takenName;
};

// The samples stay in the session (keptFiles) until a front end has them
// written elsewhere or the user lets them go.
struct FileFailed {
    std::string_view path;
    int fileNumber = 0;  // in the run
    int samples = 0;
    std::string_view problem;  // the reason, and where the samples are kept
};

// What the run does now: the one answer every front end shows.
enum class RunState : uint8_t {
    Idle,
    Recording,
    AwaitingMeter,  // the link went: the file is written, the next waits for the meter's readings
};

enum class RunEnd : uint8_t {
    Stopped,       // by the user or the front end
    MeterError,    // the meter reported an error: the run ended after its sample
    MeterOff,      // the meter was switched off
    MeterRestarted,// the meter came out of loading while the run went on
    Closed,        // the session closed
};

struct Notice {
    std::string_view title;
    std::string_view text;
    // True for what happens while the program goes on (a file that could not
    // be written); false for what the user must see before anything else.
    bool programGoesOn = false;
};

// Each call does nothing here: an observer overrides what it needs.
class SessionObserver {
public:
    virtual ~SessionObserver() = default;

    virtual void meterStatusChanged(const MeterStatusChanged&) {}
    virtual void readingShown(const ReadingShown&) {}
    // A key went out to the meter.
    virtual void keySent(MeterKey) {}
    virtual void triggerChanged(bool /*armed*/) {}
    // Every capture, after a running recording has stored it (sampleStored
    // told it first) and the results log has it.
    virtual void captureJudged(const ResultRecord&) {}
    virtual void nextPartChanged(std::string_view /*part*/) {}
    // The judgment's settings or limits were set, or checked again for a mode.
    virtual void judgmentChanged(const Judgment&) {}
    // The judgment a run's verdicts are given by, as the results log has it:
    // at the run's start, and at every change of the judgment, its limits or,
    // with it on, the mode they are in.
    virtual void judgmentRecorded(const ResultRecord&) {}
    virtual void runSettingsChanged(const RunSettings&) {}
    virtual void runStarted(const RunSettings&) {}
    virtual void runStateChanged(RunState) {}
    // Its record names the file as it was begun.
    virtual void fileStarted(const ResultRecord&) {}
    // A periodic sample or a capture, in the file and at the index the record says.
    virtual void sampleStored(const ResultRecord&) {}
    virtual void fileWritten(const FileWritten&) {}
    // At the start: a run that did not end was saved from its journal.
    virtual void fileRecovered(const RecoveredFile&) {}
    virtual void fileFailed(const FileFailed&) {}
    // After the run's last file was written or failed.
    virtual void runEnded(RunEnd) {}
    // A run going on has written its file and waits for the meter to come back.
    virtual void linkLost(std::string_view /*reason*/) {}
    virtual void notice(const Notice&) {}
    // Every fifth tick, after its read: the beat of everything that blinks.
    virtual void halfSecondPassed() {}
    // The end of every 0.1 s tick: the moment to show what the calls before it changed.
    virtual void tickEnded() {}
};

}  // namespace vx
