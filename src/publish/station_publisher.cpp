#include "publish/station_publisher.h"

namespace vx {

StationPublisher::StationPublisher(MessageOutbox& outbox, std::string station, CaptureClock& clock, Tell tell,
                                   int sampleBound)
    : outbox_(outbox), station_(std::move(station)), clock_(clock), tell_(std::move(tell)),
      sampleBound_(sampleBound), run_(iso_time_text(clock.now())) {}

void StationPublisher::sayOffline() {
    if (!outbox_.connected()) return;
    const std::string topic = station_topic(station_, "status"), payload = offline_payload(station_);
    send({topic, payload, 1, true});
}

void StationPublisher::meterStatusChanged(const MeterStatusChanged& changed) {
    const StationState before = state_;
    state_.meterKnown = true;
    state_.meterOn = changed.meter.poweredOn;
    state_.mode = changed.meter.mode;
    if (before.meterKnown != state_.meterKnown || before.meterOn != state_.meterOn || before.mode != state_.mode)
        sendStatus();
}

void StationPublisher::readingShown(const ReadingShown& shown) {
    // Live values only: a reading nobody can take now is worth nothing later.
    if (!outbox_.connected() || shown.errorCode != 0 || !shown.valueShown) return;
    CaptureRecord record = judged_record(shown.reading, judgment_);
    record.time = clock_.now();
    record.station = station_;
    const std::string topic = station_topic(station_, "reading"), payload = reading_payload(record);
    send({topic, payload, 0, false});
}

void StationPublisher::judgmentChanged(const Judgment& judgment) { judgment_ = judgment; }

void StationPublisher::runStarted(const RunSettings&) {
    run_ = iso_time_text(clock_.now());
    seq_ = 0;
    state_.recording = true;
    sendStatus();
}

void StationPublisher::fileStarted(std::string_view) { fileStart_ = clock_.now(); }

void StationPublisher::sampleStored(const SampleStored& stored) {
    fileMode_ = stored.mode;
    // A capture goes out with its part and verdict, once it is judged.
    if (stored.sample.captured) return;
    if (outbox_.waiting() >= sampleBound_) {
        if (!samplesHeldBack_)
            tell_("publishing: " + std::to_string(outbox_.waiting()) +
                  " messages wait for a collector's acknowledgement; samples stop going into the outbox until "
                  "they are acknowledged (the data files keep every sample), captures and files still go in",
                  true);
        samplesHeldBack_ = true;
        return;
    }
    if (samplesHeldBack_) tell_("publishing: a collector acknowledged the waiting messages; samples go out again", false);
    samplesHeldBack_ = false;
    CaptureRecord record = sample_record(stored.sample, stored.mode, judgment_, stored.fileName, stored.index);
    record.time = clock_.now();
    record.station = station_;
    sendRecord("sample", record);
}

void StationPublisher::captureJudged(const CaptureJudged& judged) {
    if (judged.record) sendRecord("capture", *judged.record);
}

void StationPublisher::fileWritten(const FileWritten& written) {
    const WrittenFile file{station_, run_, written.name, written.samples, fileMode_, fileStart_, clock_.now()};
    const std::string topic = station_topic(station_, "file"), payload = file_payload(file);
    send({topic, payload, 1, false, true});
}

// The run that wrote it is gone: its id is the file's start, the nearest it had.
void StationPublisher::fileRecovered(const RecoveredFile& recovered) {
    const CaptureTime now = clock_.now();
    const LocalTime& s = recovered.start;
    const CaptureTime start{s.year, s.month, s.day, s.hour, s.minute, s.second, 0, now.utcOffsetSeconds};
    const std::string run = iso_time_text(start);
    const WrittenFile file{station_, run, recovered.name, recovered.samples, recovered.mode, start, now};
    const std::string topic = station_topic(station_, "file"), payload = file_payload(file);
    send({topic, payload, 1, false, true});
}

void StationPublisher::runEnded(RunEnd) {
    state_.recording = false;
    sendStatus();
}

void StationPublisher::tickEnded() {
    OutboxNews news = outbox_.takeNews();
    // Told while the broker is away, a line is about its absence.
    for (const std::string& line : news.lines) tell_("publishing: " + line, !outbox_.connected());
    if (news.connected) sendStatus();
}

void StationPublisher::sendStatus() {
    // A status is the present: the next connection tells it anew.
    if (!outbox_.connected()) return;
    const std::string topic = station_topic(station_, "status"), payload = status_payload(station_, state_, clock_.now());
    send({topic, payload, 1, true});
}

void StationPublisher::sendRecord(std::string_view kind, const CaptureRecord& record) {
    const std::string topic = station_topic(station_, kind), payload = record_payload(record, run_, ++seq_);
    send({topic, payload, 1, false, true});
}

void StationPublisher::send(const OutgoingMessage& message) {
    std::string error;
    if (outbox_.send(message, error)) {
        lastError_.clear();
        return;
    }
    // Told once until a message goes in again.
    if (error != lastError_) tell_("publishing: " + std::string(message.topic) + " not sent: " + error, true);
    lastError_ = error;
}

}  // namespace vx
