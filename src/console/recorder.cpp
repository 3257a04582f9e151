#include "console/recorder.h"

#include <algorithm>

#include "meter/reading_text.h"
#include "quality/quality_text.h"

namespace vx {
namespace {

constexpr int64_t kTickMs = 100;
// How often a lost meter's port is looked for: twice a second.
constexpr int kReconnectEveryTicks = 5;

std::string error_line(const MeterStatus& meter) {
    return "the meter reports error " + std::to_string(meter.errorCode);
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

}  // namespace

Recorder::Recorder(const RecordOptions& options, const RecorderServices& services)
    : options_(options), services_(services) {}

Recorder::~Recorder() = default;

bool Recorder::start() {
    // Large: a file's samples live in it.
    session_ = std::make_unique<Session>(SessionServices{services_.port, services_.clock, services_.files});
    session_->addObserver(*this);
    for (SessionObserver* observer : services_.observers) session_->addObserver(*observer);
    session_->setStation(options_.station);
    session_->setRecordContext(record_context(options_.context, options_.lot));
    session_->setRunTag(services_.runTag);
    if (services_.results) session_->keepResults(*services_.results);
    session_->recoverLeftRuns();
    if (const std::string overdue = calibration_notice(options_.context, services_.clock.now()); !overdue.empty())
        services_.console.error(overdue);
    if (session_->openMeterPort(services_.finder) != PortOpening::Open) {
        finish(kExitError);
        return false;
    }
    phase_ = Phase::WaitingForMeter;
    return true;
}

void Recorder::tick(int64_t nowMs) {
    nowMs_ = nowMs;
    if (phase_ == Phase::Finished) return;
    if (phase_ == Phase::Reconnecting) {
        // The session goes on without its port, as in the window: publishing's news still comes.
        session_->tick();
        return reconnect();
    }
    session_->tick();
    if (!session_->linkLoss().empty()) return leaveLostLink();
    switch (phase_) {
    case Phase::WaitingForMeter: waitForMeter(); break;
    case Phase::Zeroing: zeroThenRecord(); break;
    case Phase::Recording: recordingStep(); break;
    case Phase::EndedByMeter:
        // Closed once the meter has had the time to take the run's last command.
        if (session_->keysMayBeSent()) closeSession(endStatus_);
        break;
    case Phase::Reconnecting:
    case Phase::Finished: break;
    }
}

void Recorder::capture() {
    if (phase_ != Phase::Recording) return;
    session_->capture(std::string_view{});
    if (stopDue()) closeSession(kExitDone);
}

void Recorder::captureLine(std::string part) {
    waitingParts_.push_back(std::move(part));
    if (phase_ == Phase::Recording && waitingParts_.size() == 1) takeWaitingLine();
}

void Recorder::inputEnded() { inputEnded_ = true; }

void Recorder::takeWaitingLine() {
    if (waitingParts_.empty()) return;
    const std::string part = std::move(waitingParts_.front());
    waitingParts_.pop_front();
    session_->capture(part);
    if (stopDue()) closeSession(kExitDone);
}

void Recorder::stop() {
    if (phase_ == Phase::Finished) return;
    closeSession(phase_ == Phase::EndedByMeter ? endStatus_ : kExitDone);
}

void Recorder::waitForMeter() {
    const MeterStatus& meter = session_->meter();
    // The run starts once the ready meter's readings come, as a user starts
    // it once the display runs: its first sample is one of them.
    if (meter_ready(meter) && readingsFlow_) return setUpRun();
    std::string state;
    if (meter.offReportSeen && !meter.poweredOn) state = "the meter is switched off";
    else if (meter.poweredOn && meter.errorReported) state = error_line(meter);
    if (state.empty()) return;
    // Only a meter found so at the start ends the program; later it is waited for.
    if (options_.noWait && !recordingBegun_) {
        services_.console.error(state);
        return closeSession(kExitError);
    }
    noteOnce(meter.poweredOn ? state + "; waiting for the error to clear…" : "waiting for the meter to be switched on…");
}

void Recorder::setUpRun() {
    const std::string misfit = check_options_for_mode(options_, session_->meter().mode, session_->judgment());
    if (!misfit.empty()) {
        services_.console.error(misfit);
        return closeSession(kExitUsage);
    }
    session_->setJudgment(options_.judgment);
    // A trigger-only run arms the trigger itself; a periodic run takes captures once it is armed.
    if (!options_.run.triggerOnly && !session_->triggerArmed()) session_->toggleTrigger();
    // ZERO once, before the first run: a meter that comes back may sit in a field.
    if (options_.zero && !zeroSent_) {
        phase_ = Phase::Zeroing;
        return zeroThenRecord();
    }
    startRecording();
}

// A press that does not take is tried again at the next tick.
void Recorder::zeroThenRecord() {
    if (!session_->keysMayBeSent()) return;
    if (zeroSent_) return startRecording();
    zeroSent_ = session_->pressKey(MeterKey::Zero);
}

void Recorder::startRecording() {
    // Exactly as many as asked for: the run ends itself at the last one.
    if (options_.samples) session_->setSampleLimit(std::max<int64_t>(*options_.samples - samplesStored_, 1));
    const RunStart start = session_->startRun(options_.run);
    // The notice has said why: the folder will not get better by waiting.
    if (start == RunStart::FolderUnusable) return closeSession(kExitError);
    if (start != RunStart::Started) return;
    phase_ = Phase::Recording;
    if (!recordingBegun_) startMs_ = nowMs_;
    recordingBegun_ = true;
    lastNote_.clear();
    services_.console.note("recording into " + services_.files.join(services_.files.dataDirectory(), currentFile_));
}

void Recorder::recordingStep() {
    if (!session_->recording()) {
        phase_ = Phase::EndedByMeter;
        return;
    }
    if (stopDue()) return closeSession(kExitDone);
    takeWaitingLine();
    if (phase_ != Phase::Recording) return;
    // The input that gave a trigger-only run its captures has no more to give.
    if (inputEnded_ && waitingParts_.empty() && options_.run.triggerOnly) return closeSession(kExitDone);
    const LinkState& link = session_->link();
    const MeterStatus& meter = session_->meter();
    const double rate = frameRate_.update(nowMs_, link.frames.valid);
    services_.console.status(status_line({readingText_, pole_, meter.mode, meter.hold, samplesStored_, currentFile_,
                                          rate, link.frames.badCheck}));
}

void Recorder::runEnded(RunEnd why) {
    if (phase_ != Phase::Recording) return;
    switch (why) {
    case RunEnd::MeterError:
        endStatus_ = kExitError;
        services_.console.error(error_line(session_->meter()) + ": the run has ended");
        break;
    case RunEnd::MeterRestarted: services_.console.note("the meter restarted: the run has ended"); break;
    case RunEnd::MeterOff: services_.console.note("the meter was switched off: the run has ended"); break;
    case RunEnd::Stopped:
    case RunEnd::Closed: break;
    }
}

// The session has saved the run's file and closed the port.
void Recorder::leaveLostLink() {
    services_.console.error("the link to the meter was lost: " + session_->linkLoss());
    if (!options_.reconnect) return closeSession(kExitLinkLost);
    services_.console.note("waiting for the meter to come back…");
    resumePhase_ = phase_ == Phase::Recording ? Phase::Recording : Phase::WaitingForMeter;
    phase_ = Phase::Reconnecting;
    ticksSinceLoss_ = 0;
}

// A run that was going on goes on in a continuation file once the meter's readings come.
void Recorder::reconnect() {
    if (stopDue()) return closeSession(kExitDone);
    if (++ticksSinceLoss_ % kReconnectEveryTicks != 0) return;
    if (!session_->reconnectMeterPort(services_.finder)) return;
    readingsFlow_ = false;
    announceNextFile_ = session_->runState() == RunState::AwaitingMeter;
    services_.console.note("the meter is back on " + session_->device() + "; the recording goes on in a new file");
    phase_ = resumePhase_;
}

void Recorder::readingShown(const ReadingShown& shown) {
    if (shown.errorCode != 0) {
        readingText_ = error_text(shown.errorCode);
        pole_ = Pole::None;
        return;
    }
    if (meter_ready(session_->meter())) readingsFlow_ = true;
    pole_ = shown.pole;
    if (shown.reading.overRange || shown.valueShown) readingText_ = shown_text(shown.reading);
}

void Recorder::keySent(MeterKey key) {
    // The display is blank until the new mode's readings come.
    if (key == MeterKey::Mode) readingText_.clear(), pole_ = Pole::None;
}

void Recorder::fileStarted(const ResultRecord& file) {
    currentFile_ = file.dataFile;
    streamLine(file);
    if (!announceNextFile_) return;
    announceNextFile_ = false;
    services_.console.note("recording into " + services_.files.join(services_.files.dataDirectory(), currentFile_));
}

void Recorder::sampleStored(const ResultRecord& record) {
    ++samplesStored_;
    // A capture's line comes with the capture.
    if (record.kind == RecordKind::Sample) streamLine(record);
}

void Recorder::judgmentRecorded(const ResultRecord& record) { streamLine(record); }

void Recorder::captureJudged(const ResultRecord& record) {
    captures_.push_back(LotCapture{record, options_.lot, 1});
    services_.console.note(capture_line(record));
    streamLine(record);
}

void Recorder::streamLine(const ResultRecord& record) {
    if (!services_.stream || streamFailed_) return;
    std::string text;
    if (options_.format == StreamFormat::Jsonl) {
        text = json_line(record, record_fields());
    } else {
        if (!streamHeaderWritten_) text = csv_header(record_fields());
        text += csv_line(record, record_fields());
    }
    std::string error;
    if (services_.stream->write(text, error)) {
        streamHeaderWritten_ = true;
        return;
    }
    streamFailed_ = true;
    services_.console.error("--output: " + error + "; the stream stops there, the recording goes on");
}
void Recorder::fileWritten(const FileWritten& written) {
    const std::string path(written.path);
    const std::string& name = written.record.dataFile;
    streamLine(written.record);
    if (path != services_.files.join(services_.files.dataDirectory(), name)) {
        savedElsewhere_.push_back(path);
        return;
    }
    filesWritten_.push_back(name);
    // A file written again after a failure is no longer missing.
    std::erase(filesFailed_, path);
    if (!written.takenName.empty())
        services_.console.note("written as " + path + ": " + std::string(written.takenName) + " was taken");
}
void Recorder::fileFailed(const FileFailed& failed) { filesFailed_.emplace_back(failed.path); }
void Recorder::notice(const Notice& notice) { services_.console.error(notice_line(notice.title, notice.text)); }

bool Recorder::stopDue() const {
    if (!recordingBegun_) return false;
    // Half a tick early rather than a whole tick late: a tick may wake a little early.
    if (options_.durationMs && nowMs_ - startMs_ + kTickMs / 2 >= *options_.durationMs) return true;
    return options_.samples && samplesStored_ >= *options_.samples;
}

void Recorder::noteOnce(const std::string& line) {
    if (line == lastNote_) return;
    lastNote_ = line;
    services_.console.note(line);
}

// The running run is saved, its last frame leaves, the port closes.
void Recorder::closeSession(int status) {
    session_->close();
    finish(status);
}

std::string Recorder::endLine() const {
    std::string line = std::to_string(samplesStored_) + " samples recorded into " + services_.files.dataDirectory();
    if (!filesWritten_.empty()) line += ": " + joined(filesWritten_);
    if (!savedElsewhere_.empty()) line += "; saved elsewhere, as the data folder could not take them: " + joined(savedElsewhere_);
    if (!filesFailed_.empty() && savedElsewhere_.size() < filesFailed_.size())
        line += "; not written: " + joined(filesFailed_);
    const auto count = [this](Verdict verdict) {
        return static_cast<int>(std::count_if(captures_.begin(), captures_.end(),
                                              [verdict](const LotCapture& c) { return c.record.verdict == verdict; }));
    };
    line += "; " + captures_summary(static_cast<int>(captures_.size()), count(Verdict::Ok), count(Verdict::Ng));
    if (const std::string context = context_text(options_.context); !context.empty()) line += "; " + context;
    // The figures of each lot and limit set, as the Captures window shows them.
    if (!captures_.empty()) line += "\n" + groups_summary(captures_);
    return line;
}

void Recorder::saveKeptFiles() {
    Session& session = *session_;
    for (std::size_t index = 0; index < session.keptFiles().size();) {
        const KeptFile& kept = session.keptFiles()[index];
        const std::string name = kept.name;
        if (session.writeKeptFile(index).result == SaveResult::Written) continue;
        bool saved = false;
        std::string problems;
        for (const std::string& dir : services_.files.fallbackDirectories()) {
            const SaveOutcome outcome = session.writeKeptFileInto(index, dir);
            if ((saved = outcome.result == SaveResult::Written)) {
                services_.console.error(name + " could not be written into the data folder; its samples were saved as " +
                                        outcome.path);
                break;
            }
            problems += "\n" + outcome.problem;
        }
        if (saved) continue;
        const bool journalled = kept.journal != nullptr;
        services_.console.error(name + " could not be written anywhere:" + problems +
                                (journalled ? "\nIts samples stay in the journal " + kept.journal->path() +
                                                  " and are saved from it at the next start."
                                            : "\nIts samples are lost."));
        ++index;
    }
}

void Recorder::finish(int status) {
    phase_ = Phase::Finished;
    if (session_) saveKeptFiles();
    // A data file that could not be written is no success, although its journal keeps the samples.
    exitStatus_ = filesFailed_.empty() || status != kExitDone ? status : kExitError;
    if (recordingBegun_) services_.console.note(endLine());
}

}  // namespace vx
