#include "publish/station_publisher.h"

namespace vx {

StationPublisher::StationPublisher(MessageOutbox& outbox, std::string station, Clock& clock, Tell tell,
                                   int sampleBound)
    : outbox_(outbox), station_(std::move(station)), clock_(clock), tell_(std::move(tell)),
      sampleBound_(sampleBound) {}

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
    ResultRecord record;
    record.time = clock_.now();
    record.station = station_;
    set_reading(record, shown.reading, shown.pole, Verdict::None);
    const std::string topic = station_topic(station_, "reading"), payload = reading_payload(record);
    send({topic, payload, 0, false});
}

void StationPublisher::judgmentChanged(const Judgment& judgment) { judgment_ = judgment; }

void StationPublisher::runStateChanged(RunState state) {
    const bool recording = state != RunState::Idle;
    if (!recording) sendSamples();
    if (recording == state_.recording) return;
    state_.recording = recording;
    sendStatus();
}

void StationPublisher::fileStarted(const ResultRecord& file) { fileStart_ = file.time; }

void StationPublisher::sampleStored(const ResultRecord& record) {
    // A capture goes out with its part, once it is captured.
    if (record.kind != RecordKind::Sample) return;
    if (outbox_.waiting() >= sampleBound_) {
        if (!samplesHeldBack_)
            tell_("publishing: " + std::to_string(outbox_.waiting()) +
                  " messages wait for a collector's acknowledgement; samples stop going into the outbox until "
                  "they are acknowledged (the data files keep every sample, and their seq shows the gap), captures "
                  "and files still go in",
                  true);
        samplesHeldBack_ = true;
        return;
    }
    if (samplesHeldBack_) tell_("publishing: a collector acknowledged the waiting messages; samples go out again", false);
    samplesHeldBack_ = false;
    if (!batch_.add(record)) {
        sendSamples();
        batch_.add(record);
    }
    sendBatch(!batch_.full());
}

void StationPublisher::captureJudged(const ResultRecord& record) { sendRecord("capture", record_payload(record)); }

void StationPublisher::judgmentRecorded(const ResultRecord& record) { sendRecord("judgment", judgment_payload(record)); }

void StationPublisher::fileWritten(const FileWritten& written) {
    sendRecord("file", file_payload(written.record, fileStart_));
}

// The run that wrote it is gone: its id is the file's start, the nearest it had.
void StationPublisher::fileRecovered(const RecoveredFile& recovered) {
    ResultRecord file;
    file.kind = RecordKind::FileWritten;
    file.time = clock_.now();
    file.station = station_;
    LocalTime start = recovered.start;
    start.millisecond = 0;
    start.utcOffsetSeconds = file.time.utcOffsetSeconds;
    file.run = iso_time_text(start);
    file.dataFile = recovered.name;
    file.samples = recovered.samples;
    file.reading.mode = recovered.mode;
    sendRecord("file", file_payload(file, start));
}

void StationPublisher::tickEnded() {
    if (!batch_.empty() && ++batchTicks_ >= kSampleBatchTicks) sendSamples();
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

void StationPublisher::sendRecord(std::string_view kind, const std::string& payload) {
    // The samples before it go before it.
    sendSamples();
    const std::string topic = station_topic(station_, kind);
    send({topic, payload, 1, false, true});
}

void StationPublisher::sendSamples() {
    if (batch_.empty()) return;
    if (!batchKept_) return sendBatch(false);
    outbox_.endGrowing();
    batch_.clear();
    batchTicks_ = 0;
}

// Each sample goes into the outbox as it comes, in the batch's message that grows
// until it is sent; the message stays the same one in the outbox throughout.
void StationPublisher::sendBatch(bool growing) {
    const std::string topic = station_topic(station_, kSampleBatchKind), payload = batch_.payload();
    batchKept_ = send({topic, payload, 1, false, true, growing});
    if (growing) return;
    batch_.clear();
    batchTicks_ = 0;
}

bool StationPublisher::send(const OutgoingMessage& message) {
    std::string error;
    if (outbox_.send(message, error)) {
        lastError_.clear();
        return true;
    }
    // Told once until a message goes in again.
    if (error != lastError_) tell_("publishing: " + std::string(message.topic) + " not sent: " + error, true);
    lastError_ = error;
    return false;
}

}  // namespace vx
