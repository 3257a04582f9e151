#pragma once
// Where a station's messages wait until a collector's database holds them:
// each sample, capture, judgment and file message goes into the outbox file with its
// number there, goes to the broker while connected, and leaves the file only
// when a collector acknowledges it on "vx350/<station>/stored". What stays
// unacknowledged goes again after every new connection, and after a pause
// that grows while nobody acknowledges.
#include <chrono>
#include <map>
#include <string>

#include "publish/message_outbox.h"
#include "publish/mqtt_connection.h"
#include "publish/outbox_store.h"

namespace vx {

// A message goes again when no collector acknowledged it this long after it went,
// the pause doubling up to kResendPauseLongest while none acknowledges anything.
inline constexpr std::chrono::seconds kResendPause{10};
inline constexpr std::chrono::seconds kResendPauseLongest{600};

class AcknowledgedOutbox : public MessageOutbox {
public:
    AcknowledgedOutbox(MqttConnection& connection, std::string station, std::string path);

    // Opens the outbox file; false with the reason when it cannot be used.
    // What its reading found wrong is told with the first news.
    bool open(std::string& error);

    bool connected() const override { return connection_.connected(); }
    // Messages no collector has acknowledged yet.
    int waiting() const override { return static_cast<int>(store_.count()); }
    bool send(const OutgoingMessage& message, std::string& error) override;
    void endGrowing() override;
    OutboxNews takeNews() override;

    const std::string& path() const { return store_.path(); }

private:
    using Clock = std::chrono::steady_clock;
    void takeAcknowledgements(OutboxNews& news);
    void resendWhenDue(Clock::time_point now);
    // Hands the broker what waits, up to a window of messages on their way at once.
    void pump();
    bool keep(const OutgoingMessage& message);
    // Connected, and the news of it taken: what went before the news would go again with it.
    bool sending();

    MqttConnection& connection_;
    std::string station_, ackTopic_;
    OutboxStore store_;
    std::vector<std::string> openNotes_;
    // When each message last went on this connection.
    std::map<std::uint64_t, Clock::time_point> sentAt_;
    std::uint64_t sendFrom_ = 1;  // below it, everything went on this connection or was skipped as recent
    std::uint64_t growing_ = 0;   // the number of the message still growing, kept but not sent; 0: none
    std::chrono::seconds resendPause_ = kResendPause;
    int badAcknowledgements_ = 0;
    bool connectionTold_ = false;
};

}  // namespace vx
