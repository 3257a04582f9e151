#pragma once
// A session's events as a station's messages: its status, its readings, the
// samples, captures and judgments of its runs and the files they wrote. It never keeps
// the session waiting: the outbox takes a message or says why not.
#include <functional>
#include <string>

#include "publish/message_outbox.h"
#include "publish/sample_batch.h"
#include "publish/station_messages.h"
#include "session/session_events.h"

namespace vx {

// Samples stop going into the outbox once this many messages wait in it
// (five hours of samples at 0.1 s, a second's to a message); captures,
// judgments and file events go on.
inline constexpr int kOutboxSampleBound = 18000;

class StationPublisher : public SessionObserver {
public:
    // `trouble`: something the user should act on or know is not going out, as
    // opposed to news such as a connection made again.
    using Tell = std::function<void(const std::string& line, bool trouble)>;
    StationPublisher(MessageOutbox& outbox, std::string station, Clock& clock, Tell tell,
                     int sampleBound = kOutboxSampleBound);

    // The station going offline in an orderly way, before the client disconnects.
    void sayOffline();
    // The samples gathered so far go out now, as at the program's end.
    void sendSamples();

    void meterStatusChanged(const MeterStatusChanged& changed) override;
    void readingShown(const ReadingShown& shown) override;
    void judgmentChanged(const Judgment& judgment) override;
    void runStateChanged(RunState state) override;
    void fileStarted(const ResultRecord& file) override;
    void sampleStored(const ResultRecord& record) override;
    void captureJudged(const ResultRecord& record) override;
    void judgmentRecorded(const ResultRecord& record) override;
    void fileWritten(const FileWritten& written) override;
    void fileRecovered(const RecoveredFile& file) override;
    void tickEnded() override;

private:
    void sendStatus();
    void sendRecord(std::string_view kind, const std::string& payload);
    void sendBatch(bool growing);
    // False when the outbox did not take it (told).
    bool send(const OutgoingMessage& message);

    MessageOutbox& outbox_;
    std::string station_;
    Clock& clock_;
    Tell tell_;
    int sampleBound_;
    StationState state_;
    Judgment judgment_;
    LocalTime fileStart_;
    bool samplesHeldBack_ = false;
    SampleBatch batch_;
    int batchTicks_ = 0;      // read ticks since the batch's first sample
    bool batchKept_ = false;  // the outbox holds the batch as it is
    std::string lastError_;
};

}  // namespace vx
