/*
 * Ties the meter's link to the run and to the observers. Incoming bytes are gathered into batches,
 * and the scan calls statusReport and readingReport on this object, which update the meter and the
 * readings and may end the run. Due readings and captures become samples of the current file and
 * its journal; a file that is full, or whose mode no longer fits, is saved and the run goes on in
 * the next. A file that cannot be saved is kept in memory until it is written or discarded.
 * Capture, judgment and file records also go to the results log, when one is given.
 */
#include "session/session.h"

#include <algorithm>
#include <cstring>

#include "link/command.h"
#include "link/frame.h"
#include "meter/status_report.h"
#include "record/data_file.h"
#include "record/file_name.h"
#include "record/journal_recovery.h"
#include "record/periodic_sampling.h"
#include "record/recording_run.h"
#include "record/record_cycle.h"
#include "record/sample.h"

namespace vx {

Session::Session(const SessionServices& services)
    : port_(services.port), clock_(services.clock), files_(services.files) {}

// The address alone is kept, so the observer must outlive the session.
void Session::addObserver(SessionObserver& observer) { observers_.push_back(&observer); }

ScanResult Session::parseBatch(const uint8_t* bytes, int count) {
    // New bytes go behind those carried over: with 10 carried, at most kBatchMax - 10 are taken
    // and the rest of the input is left out. A negative count is treated as none, since memcpy
    // would see it as a huge size.
    const int taken = std::min(count, kBatchMax - link_.carried);
    std::memcpy(link_.batch + link_.carried, bytes, static_cast<size_t>(std::max(taken, 0)));
    link_.batchLength = link_.carried + std::max(taken, 0);
    return parseLinkBatch();
}

ScanResult Session::parseLinkBatch() {
    begin_batch(readings_);
    readingInBatch_ = false;
    batchReadingCount_ = 0;
    const ScanResult scan = scan_batch(link_.batch, link_.batchLength, *this);
    link_.frames.valid += static_cast<uint32_t>(scan.validFrames);
    link_.frames.badCheck += static_cast<uint32_t>(scan.badCheckFrames);
    link_.carried = link_.batchLength - scan.consumed;
    // The unfinished tail moves to the front, where the next bytes complete it. The two places can
    // overlap, hence memmove.
    if (link_.carried > 0) std::memmove(link_.batch, link_.batch + scan.consumed, link_.carried);
    // Observers are told once per batch, however many readings it held, and not at all when the
    // scan stopped early.
    if (scan.end == ScanEnd::WholeBatch && readingInBatch_) showBatch(readings_.displayUpdatesToSkip == 0);
    return scan;
}

void Session::showBatch(bool modeSettled) {
    ReadingShown shown;
    shown.reading = readings_.shown;
    // Shown in the mode the meter reports now, which a status frame after the reading may have changed.
    shown.reading.mode = meter_.mode;
    // Needs the mode put in just above, so these steps must keep their order.
    shown.pole = pole_of(shown.reading);
    shown.valueShown = display_takes_reading(readings_);
    // Readings that may still carry the old mode would be read at the wrong scale.
    if (modeSettled) shown.batch = std::span<const ShownReading>(batchReadings_, batchReadingCount_);
    // The span points into batchReadings_, which the next batch overwrites; an observer that needs
    // the readings later must copy them.
    tell([&](SessionObserver& o) { o.readingShown(shown); });
}

// Flags equal to the last ones kept are passed over, while the error code of a meter that is on is
// looked at in every report. The result goes back to the scan: false for a meter reported off.
bool Session::statusReport(const StatusReport& report) {
    if (report.flags != meter_.lastStatusFlags) {
        // lastStatusFlags keeps only reports of a meter that is on, so every
        // report of the meter off comes here, and its error code goes unread.
        if (!(report.flags & STATUS_POWER)) {
            meterReportedOff();
            return false;
        }
        meterReportedOn(report.flags);
    }
    if (apply_error_code(meter_, report.errorCode)) {
        ReadingShown shown;
        shown.reading = readings_.shown;
        shown.errorCode = report.errorCode;
        tell([&](SessionObserver& o) { o.readingShown(shown); });
    }
    return true;
}

void Session::readingReport(const ReadingReport& report) {
    if (!meter_.poweredOn) return;
    take_reading(readings_, meter_, report);
    readingInBatch_ = true;
    // Readings during loading or a meter error still update readings_, but are left out of the
    // batch the observers get.
    if (!meter_.loading && !meter_.errorReported) batchReadings_[batchReadingCount_++] = readings_.shown;
}

void Session::tellMeter(MeterChange change, bool firstOffReport) {
    const MeterStatusChanged event{change, meter_, firstOffReport};
    tell([&](SessionObserver& o) { o.meterStatusChanged(event); });
}

void Session::meterReportedOff() {
    if (meter_.poweredOn) {
        // The samples taken so far are kept: the run ends as a stop does.
        if (run_.running) endRun(RunEnd::MeterOff);
        meter_.readySincePowerOn = false;
        tellMeter(MeterChange::SwitchedOff);
        setArmed(false);
        followMode(MODE_DC_X1);
    }
    const bool first = note_reported_off(meter_);
    // Told for every report of the meter off, also when it was off before; `first` lets observers
    // tell them apart.
    tellMeter(MeterChange::ReportedOff, first);
}

void Session::meterReportedOn(uint8_t flags) {
    if (!meter_.poweredOn) {
        meter_.poweredOn = true;
        tellMeter(MeterChange::SwitchedOn);
    }
    if (flags & STATUS_LOADING) {
        meter_.loading = true;
        tellMeter(MeterChange::Loading);
    } else {
        // loadingEnded runs before the test below, so that what it notes about the meter already
        // counts for this same report.
        if (meter_.loading) loadingEnded();
        meter_.loading = false;
    }
    // During loading, or before the meter is ready, the flags are remembered but not applied, so
    // mode and limits stay as they are.
    if (!meter_.loading && meter_.readySincePowerOn) {
        apply_status_flags(meter_, readings_, flags);
        tellMeter(MeterChange::FlagsApplied);
        followMode(meter_.mode);
    }
    meter_.lastStatusFlags = flags;
}

void Session::loadingEnded() {
    // A run still going when the meter comes out of loading is ended as a stop
    // by the user does, with its file. The meter has just restarted with its
    // automatic power-off as it reports it: toggling it back now would switch
    // it the wrong way.
    // A meter met afresh after a lost link is no restart of the run's.
    if (run_.running && !runAwaitsMeter_) {
        run_.restoreAutoOff = false;
        endRun(RunEnd::MeterRestarted);
    }
    note_loading_ended(meter_, readings_);
    tellMeter(MeterChange::Ready);
}

void Session::followMode(uint8_t mode) {
    follow_mode(judgment_, mode);
    tellJudgment();
}

// When the key could not be sent the observers hear nothing and the caller gets false.
bool Session::pressKey(MeterKey key) {
    if (!press_key(key, link_, port_, meter_, readings_)) return false;
    tell([&](SessionObserver& o) { o.keySent(key); });
    return true;
}

void Session::toggleTrigger() {
    if (!meter_.errorReported) setArmed(!trigger_.armed);
}

void Session::setArmed(bool armed) {
    // Setting the state it already has is no news, so callers need not check first.
    if (trigger_.armed == armed) return;
    trigger_.armed = armed;
    tell([&](SessionObserver& o) { o.triggerChanged(armed); });
}

bool Session::capture() {
    // A copy, because observers told during the capture may set another next part, which would
    // change the text under the view. It also makes the following ID count on from the part really
    // captured. A refused capture leaves the next part alone.
    const std::string part = nextPart_;
    if (!capture(part)) return false;
    setNextPart(next_part_id(part));
    return true;
}

// During a run the capture is stored as a sample of the current file and judged by that file's
// settings. Without one it becomes a record alone, judged by the present settings and with no file
// number or index.
bool Session::capture(std::string_view part) {
    // Without a link the reading on display is an old one.
    if (!trigger_.armed || !linkLoss_.empty() || runAwaitsMeter_) return false;
    // In the mode the reading came in, the scale of its counts.
    const ShownReading& reading = readings_.shown;
    ResultRecord record;
    if (run_.running) {
        record = storeSample(TakenReading{reading, readings_.readingsTaken}, RecordKind::Capture, part);
    } else {
        // This may begin a new id, which sets seq_ back to 0 and records the judgment. It must
        // therefore come before the record takes its time and number; the first capture under a
        // new id gets 1.
        const std::string run = currentRunId();
        record = newRecord(RecordKind::Capture);
        record.run = run;
        record.seq = ++seq_;
        record.part = part;
        set_judgment(record, judgment_);
        set_reading(record, reading, pole_of(reading),
                    judge_value(reading.counts, reading.overRange, reading.mode, judgment_));
    }
    logRecord(record);
    tell([&](SessionObserver& o) { o.captureJudged(record); });
    // Comes after the capture is logged and told, since it may end the run or change the file, and
    // those records belong after the capture. The run is tested again because an observer may have
    // stopped it meanwhile.
    if (run_.running) afterSampleStored();
    return true;
}

ResultRecord Session::newRecord(RecordKind kind) {
    ResultRecord record;
    record.kind = kind;
    record.time = clock_.now();
    record.station = station_;
    record.context = context_;
    return record;
}

// Captures outside a run share one id, begun by the first of them and dropped when a run ends.
const std::string& Session::currentRunId() {
    if (runId_.empty()) beginRunId();
    return runId_;
}

void Session::beginRunId() {
    const std::string base = run_id(clock_.now(), runTag_);
    // Three ids in a row with the same base X become X, X-2 and X-3. Only the base just before is
    // compared.
    runsWithSameBase_ = base == lastRunIdBase_ ? runsWithSameBase_ + 1 : 1;
    lastRunIdBase_ = base;
    runId_ = runsWithSameBase_ == 1 ? base : base + "-" + std::to_string(runsWithSameBase_);
    seq_ = 0;
    // With nothing on record the call below writes the judgment even if it is the same as in the
    // run before, so every id has one of its own.
    judgmentOnRecord_.reset();
    judgmentSeq_ = 0;
    recordJudgment();
}

// Writes a record only under a run id and only when the judgment differs from the last one
// recorded, so it can be called after any change. It counts in judgmentSeq_, which leaves no gaps
// in the numbers of the samples.
void Session::recordJudgment() {
    const JudgedBy now = judged_by(judgment_, meter_.mode);
    if (runId_.empty() || (judgmentOnRecord_ && same_judgment(*judgmentOnRecord_, now))) return;
    ResultRecord record = newRecord(RecordKind::Judgment);
    record.run = runId_;
    record.seq = ++judgmentSeq_;
    set_judged_by(record, now);
    // Must be read before the next line replaces it; it is empty for the first judgment of an id.
    record.previous = judgmentOnRecord_;
    judgmentOnRecord_ = now;
    logRecord(record);
    tell([&](SessionObserver& o) { o.judgmentRecorded(record); });
}

void Session::logRecord(const ResultRecord& record) {
    if (!results_) return;
    std::string error;
    if (results_->append(record, error)) {
        resultsFailing_ = false;
        return;
    }
    // One notice per spell of failures: the flag stays up until a record is written again, so a
    // full disk does not bring a message with every capture.
    if (resultsFailing_) return;
    resultsFailing_ = true;
    const bool capture = record.kind == RecordKind::Capture;
    const char* what = capture ? "A capture could not be written to "
                       : record.kind == RecordKind::Judgment ? "The judgment of a run could not be written to "
                                                             : "The line of a data file could not be written to ";
    std::string text = what + results_->pathFor(record) + ": " + error + ".";
    if (capture && run_.running) text += "\nThe recording's data file keeps it.";
    const Notice notice{kResultsLogTitle, text, true};
    tell([&](SessionObserver& o) { o.notice(notice); });
}

// The log is not owned and must outlive the session. Until this is called, records go to the
// observers alone.
void Session::keepResults(ResultsLog& log) { results_ = &log; }

RunState Session::runState() const {
    if (!run_.running) return RunState::Idle;
    return runAwaitsMeter_ ? RunState::AwaitingMeter : RunState::Recording;
}

void Session::tellRunState() {
    const RunState state = runState();
    // Called wherever the state may have changed; it speaks only when it did.
    if (state == toldRunState_) return;
    toldRunState_ = state;
    tell([&](SessionObserver& o) { o.runStateChanged(state); });
}

void Session::tellFileStarted() {
    ResultRecord record = newRecord(RecordKind::FileStarted);
    record.run = runId_;
    record.fileNumber = run_.fileNumber;
    record.dataFile = run_.fileName;
    logRecord(record);
    tell([&](SessionObserver& o) { o.fileStarted(record); });
}

void Session::setStation(std::string station) { station_ = std::move(station); }

void Session::setNextPart(std::string part) {
    if (part == nextPart_) return;
    nextPart_ = std::move(part);
    tell([&](SessionObserver& o) { o.nextPartChanged(nextPart_); });
}

// The settings are stored and told before the start is tried, so they stay in force even if the
// start is refused.
RunStart Session::startRun(const RunSettings& settings) {
    if (run_.running) return RunStart::AlreadyRunning;
    setRecordCycle(settings.cycleSeconds);
    setTriggerOnly(settings.triggerOnly);
    return startRun();
}

RunStart Session::startRun() {
    if (run_.running) return RunStart::AlreadyRunning;
    if (meter_.errorReported) return RunStart::MeterError;
    if (!linkLoss_.empty()) return RunStart::NoLink;
    // Nothing of a run begins, the meter's automatic power-off included, where no file can be written.
    if (std::string error; !files_.prepareDataDirectory(error)) {
        const std::string text = "No recording was started: the data folder " + files_.dataDirectory() +
                                 " cannot take a file.\n" + error +
                                 "\nMake it a folder you may write in, or free space on its disk, and press REC again.";
        const Notice notice{kDataFolderTitle, text, false};
        tell([&](SessionObserver& o) { o.notice(notice); });
        return RunStart::FolderUnusable;
    }
    // The id has to exist before tellFileStarted, whose record carries it.
    beginRunId();
    begin_run(run_, settings_, clock_, files_);
    // -1 means no limit: the count goes down only while above 0, and the run ends at exactly 0. A
    // limit of 3 goes 2, 1, 0 and ends with the third sample.
    run_.samplesLeft = sampleLimit_ > 0 ? sampleLimit_ : -1;
    keep_latest_batch(readings_);
    tell([&](SessionObserver& o) { o.runStarted(run_.settings); });
    tellRunState();
    tellFileStarted();
    if (run_.settings.triggerOnly) {
        // Remembered before arming, because endRun puts the trigger back to this.
        trigger_.armedBeforeRun = trigger_.armed;
        setArmed(true);
    }
    if (meter_.autoOffEnabled) {
        // The meter must not switch itself off in the middle of a run.
        run_.restoreAutoOff = true;
        send_command(link_, port_, CMD_AUTO_OFF);
    }
    return RunStart::Started;
}

void Session::stopRun() {
    if (run_.running) endRun(RunEnd::Stopped);
}

// What was read is stored before the file is written.
void Session::storeReadingsRead() {
    readings_due_at_the_end(run_);
    for (TakenReading taken; next_due_reading(run_, readings_, taken);) {
        storeSample(taken, RecordKind::Sample);
        // The file change is done here and not through afterSampleStored, which could end the run
        // a second time from within endRun.
        if (run_.sampleCount >= kFileSamples) continueInNextFile();
    }
}

void Session::storeDueSamples() {
    TakenReading taken;
    // The run is tested on every pass, as afterSampleStored may have ended it with readings still
    // waiting.
    while (run_.running && next_due_reading(run_, readings_, taken)) {
        storeSample(taken, RecordKind::Sample);
        afterSampleStored();
    }
    // A meter in error may send no reading: the run still ends at its sample tick.
    if (run_.running && meter_.errorReported) endRun(RunEnd::MeterError);
}

void Session::endRun(RunEnd why) {
    // Cleared first, so that an observer calling stopRun while the last samples are stored does
    // not end the run twice.
    run_.running = false;
    // A run that waits for its meter has stored what was read when the link went.
    if (!runAwaitsMeter_) storeReadingsRead();
    runAwaitsMeter_ = false;
    // A file without samples, such as one just begun after a full one, is not written.
    if (run_.sampleCount != 0) saveCurrentFile();
    // The same command switches the automatic power-off both ways, so it is sent only if the run
    // switched it and the link is there to carry it.
    if (run_.restoreAutoOff && linkLoss_.empty()) send_command(link_, port_, CMD_AUTO_OFF);
    if (why != RunEnd::Closed && run_.settings.triggerOnly) setArmed(trigger_.armedBeforeRun);
    tellRunState();
    tell([&](SessionObserver& o) { o.runEnded(why); });
    // Captures from now on count under an id of their own.
    runId_.clear();
}

ResultRecord Session::storeSample(const TakenReading& taken, RecordKind kind, std::string_view part) {
    // One file holds samples of matching modes: another mode closes a file that has samples, while
    // an empty one simply takes the mode of its first.
    if (run_.sampleCount > 0 && !same_file_mode(run_.file.mode, taken.reading.mode)) continueInNextFile();
    if (run_.sampleCount == 0) {
        // The judgment is copied with the first sample, so limits changed later do not alter the
        // verdicts within this file; they count from the next file on.
        run_.file = FileSettings{run_.settings, taken.reading.mode, judgment_};
        run_.fileFirstReading = taken.number;
    }
    if (run_.samplesLeft > 0) --run_.samplesLeft;
    const Sample sample = sample_of(taken.reading, kind == RecordKind::Capture);
    const std::string problem = append_sample(run_, encode_sample(sample), journal_, files_);
    // Judged once, as its file writes it: in the file's mode, by the file's judgment.
    ResultRecord record = newRecord(kind);
    record.run = runId_;
    record.seq = ++seq_;
    record.part = part;
    set_judgment(record, run_.file.judgment);
    set_reading(record, taken.reading, sample_pole(sample, run_.file.mode),
                sample_verdict(sample, run_.file.mode, run_.file.judgment));
    record.fileNumber = run_.fileNumber;
    // The sample is already counted here, so the first of a file gets index 1.
    record.index = run_.sampleCount;
    tell([&](SessionObserver& o) { o.sampleStored(record); });
    // The text concerns the journal; the sample itself is in the run and has been told as stored.
    tellProblem(problem);
    return record;
}

void Session::afterSampleStored() {
    // Tested before the file is changed, so that a run whose limit falls on the last place of a
    // file does not begin another, empty one.
    if (run_.samplesLeft == 0) return endRun(RunEnd::Stopped);
    if (run_.sampleCount >= kFileSamples) continueInNextFile();
    // During a meter error the run ends right after its sample, with its file.
    if (meter_.errorReported) endRun(RunEnd::MeterError);
}

void Session::continueInNextFile() {
    // The order counts: the journal learns of the continuation first, then the finished file is
    // saved under its changed first letter, and only then does begin_file start the next.
    tellProblem(journal_continuation(journal_, run_, files_));
    run_.fileName[0] = kContinuationFileLetter;
    saveCurrentFile();
    begin_file(run_, kContinuationFileLetter, clock_, files_);
    tellFileStarted();
}

void Session::saveCurrentFile() {
    const int samples = run_.sampleCount;
    // Taken before saving, so that the name finally used can be compared with it; observers get
    // the earlier name only when the two differ.
    const std::string begunAs = run_.fileName;
    const SaveOutcome outcome = save_current_file(run_, journal_, files_);
    if (outcome.result == SaveResult::Failed) {
        // Nothing is lost: the samples stay until a front end has them written.
        keptFiles_.push_back(KeptFile{run_.fileName, data_file_bytes(run_), samples, runId_, run_.fileNumber,
                                      run_.file.mode, std::move(journal_.file)});
        journal_ = RunJournal{};
        const FileFailed failed{outcome.path, run_.fileNumber, samples, outcome.problem};
        tell([&](SessionObserver& o) { o.fileFailed(failed); });
        tellProblem(outcome.problem);
        return;
    }
    const KeptFile file{run_.fileName, {}, samples, runId_, run_.fileNumber, run_.file.mode, nullptr};
    // The last argument can be a temporary string that lives until this call returns, so the name
    // may be looked at only during the call.
    tellFileWritten(outcome, file, outcome.name == begunAs ? "" : begunAs);
}

void Session::tellFileWritten(const SaveOutcome& outcome, const KeptFile& file, std::string_view takenName) {
    ResultRecord record = newRecord(RecordKind::FileWritten);
    // Run, number and mode come from the file and not from the session, because a kept file may be
    // written after its run has ended or another has begun.
    record.run = file.run;
    record.fileNumber = file.fileNumber;
    record.dataFile = outcome.name;
    record.samples = file.samples;
    record.reading.mode = file.mode;
    logRecord(record);
    const FileWritten written{outcome.path, record, takenName};
    tell([&](SessionObserver& o) { o.fileWritten(written); });
}

SaveOutcome Session::writeKeptFile(std::size_t index) { return writeKeptFileInto(index, files_.dataDirectory()); }

SaveOutcome Session::writeKeptFileInto(std::size_t index, const std::string& dir) {
    const KeptFile& kept = keptFiles_.at(index);
    const SaveOutcome outcome = write_numbered(files_, dir, kept.name, kept.bytes);
    // On success this erases the entry `kept` refers to, so only the outcome may be used
    // afterwards. A failure leaves the entry for another try.
    if (outcome.result == SaveResult::Written) keptFileWritten(index, outcome);
    return outcome;
}

SaveOutcome Session::writeKeptFileAs(std::size_t index, const std::string& path) {
    SaveOutcome outcome;
    outcome.path = path;
    // "/data/a.csv" gives "a.csv"; without a slash npos + 1 is 0 and the whole path is the name.
    outcome.name = path.substr(path.rfind('/') + 1);
    std::string error;
    if (files_.replaceWhole(path, keptFiles_.at(index).bytes, error)) {
        outcome.result = SaveResult::Written;
        keptFileWritten(index, outcome);
    } else {
        outcome.problem = "The data file " + path + " could not be written.\n" + error;
    }
    return outcome;
}

void Session::keptFileWritten(std::size_t index, const SaveOutcome& outcome) {
    // Moved out and erased before observers are told, so they see the list without it. The indexes
    // of the files behind it go down by one.
    KeptFile kept = std::move(keptFiles_.at(index));
    keptFiles_.erase(keptFiles_.begin() + static_cast<std::ptrdiff_t>(index));
    if (kept.journal) settle_journal(*kept.journal, outcome.path);
    tellFileWritten(outcome, kept, "");
}

// Gives up the samples for good, journal included. The journal goes before the entry that owns it,
// and a failed removal is not reported.
void Session::discardKeptFile(std::size_t index) {
    if (JournalFile* journal = keptFiles_.at(index).journal.get()) {
        std::string ignored;
        journal->remove(ignored);
    }
    keptFiles_.erase(keptFiles_.begin() + static_cast<std::ptrdiff_t>(index));
}

void Session::tellProblem(const std::string& problem) {
    if (problem.empty()) return;
    const Notice notice{kFileErrorTitle, problem, true};
    tell([&](SessionObserver& o) { o.notice(notice); });
}

void Session::setRecordCycle(float seconds) {
    // Changes the settings for runs to come; a run under way goes by run_.settings.
    settings_.cycleSeconds = cut_to_tenths(seconds);
    tell([&](SessionObserver& o) { o.runSettingsChanged(settings_); });
}

void Session::setTriggerOnly(bool triggerOnly) {
    settings_.triggerOnly = triggerOnly;
    tell([&](SessionObserver& o) { o.runSettingsChanged(settings_); });
}

void Session::tellJudgment() {
    tell([&](SessionObserver& o) { o.judgmentChanged(judgment_); });
    recordJudgment();
}

void Session::setJudgmentOn(bool on) {
    judgment_.on = on;
    tellJudgment();
}

void Session::enterMinimum(float minimum) {
    enter_minimum(judgment_, minimum, meter_.mode);
    tellJudgment();
}

void Session::enterMaximum(float maximum) {
    enter_maximum(judgment_, maximum, meter_.mode);
    tellJudgment();
}

void Session::judgeSignedValues() {
    judge_signed_values(judgment_, meter_.mode);
    tellJudgment();
}

void Session::judgeMagnitudes() {
    judge_magnitudes(judgment_, meter_.mode);
    tellJudgment();
}

void Session::setJudgment(const JudgmentSettings& settings) {
    // Until the meter is ready its mode is not settled, so the limits are held as given instead of
    // being entered for a mode.
    if (!meter_.readySincePowerOn) {
        hold_limits(judgment_, settings);
        return tellJudgment();
    }
    judgment_.on = settings.on;
    // The way of judging is changed before the limits are entered, so that they are taken under
    // the new one. Observers and log hear of it once at the end, without the states in between.
    if (settings.byPolarity != judgment_.byPolarity) {
        if (settings.byPolarity) judge_signed_values(judgment_, meter_.mode);
        else judge_magnitudes(judgment_, meter_.mode);
    }
    enter_minimum(judgment_, settings.minimum, meter_.mode);
    enter_maximum(judgment_, settings.maximum, meter_.mode);
    tellJudgment();
}

}  // namespace vx
