#include "publish/acknowledged_outbox.h"

#include <algorithm>

#include "publish/station_messages.h"
#include "publish/stored_acknowledgement.h"

namespace vx {
namespace {

// Messages handed to the client at once: enough to keep a link busy, few
// enough that a backlog of thousands goes out in steps the ticks pace.
constexpr int kWindow = 200;

}  // namespace

AcknowledgedOutbox::AcknowledgedOutbox(MqttConnection& connection, std::string station, std::string path)
    : connection_(connection), station_(std::move(station)), ackTopic_(station_topic(station_, "stored")),
      store_(std::move(path)) {}

bool AcknowledgedOutbox::open(std::string& error) {
    if (!store_.open(error)) return false;
    openNotes_ = store_.notes();
    return true;
}

bool AcknowledgedOutbox::send(const OutgoingMessage& message, std::string& error) {
    if (!message.durable) return connection_.send(message, error);
    const bool grew = growing_ != 0;
    const bool kept = keep(message);
    // A message that stops growing goes out with the rest, even as it was before when its last form was not kept.
    if (!message.growing) growing_ = 0;
    pump();
    if (kept) return true;
    if (message.growing) {
        error = store_.problem() + "; not kept";
        return false;
    }
    // Not kept, yet a broker that is there may still take it once.
    std::string ignored;
    const bool sent = connection_.connected() && connection_.send({message.topic, message.payload, 1, false}, ignored);
    error = store_.problem() + (grew ? "; kept as it was before" : "") +
            (sent ? "; sent once without being kept" : "; not kept");
    return false;
}

void AcknowledgedOutbox::endGrowing() {
    growing_ = 0;
    pump();
}

bool AcknowledgedOutbox::keep(const OutgoingMessage& message) {
    if (growing_ != 0)
        return store_.putAgain(growing_, message.topic, with_outbox_place(message.payload, store_.id(), growing_));
    const std::uint64_t number = store_.nextNumber();
    if (!store_.put(message.topic, with_outbox_place(message.payload, store_.id(), number))) return false;
    if (message.growing) growing_ = number;
    return true;
}

OutboxNews AcknowledgedOutbox::takeNews() {
    OutboxNews news = connection_.takeNews();
    news.lines.insert(news.lines.begin(), openNotes_.begin(), openNotes_.end());
    openNotes_.clear();
    if (news.connected) {
        // What the broker had may be gone with it: everything waiting goes again.
        sentAt_.clear();
        sendFrom_ = 1;
        resendPause_ = kResendPause;
        connectionTold_ = true;
    }
    takeAcknowledgements(news);
    resendWhenDue(Clock::now());
    pump();
    return news;
}

void AcknowledgedOutbox::takeAcknowledgements(OutboxNews& news) {
    for (const ArrivedMessage& arrived : connection_.takeMessages()) {
        if (arrived.topic != ackTopic_) continue;
        StoredAcknowledgement acknowledgement;
        std::string problem;
        if (!read_stored_acknowledgement(arrived.payload, acknowledgement, problem)) {
            // Told once: a client that keeps sending them would fill the screen.
            if (++badAcknowledgements_ == 1)
                news.lines.push_back("an acknowledgement on " + ackTopic_ + " was not read (" + problem +
                                     "); such messages are passed over from now on");
            continue;
        }
        // Another outbox's, such as an earlier one of this station's.
        if (acknowledgement.outbox != store_.id()) continue;
        resendPause_ = kResendPause;
        for (const auto& [first, last] : acknowledgement.ranges) {
            if (!store_.remove(first, last)) {
                news.lines.push_back(store_.problem() + "; acknowledged messages wait on and go again");
                return;
            }
            sentAt_.erase(sentAt_.lower_bound(first), sentAt_.upper_bound(last));
        }
    }
}

bool AcknowledgedOutbox::sending() {
    if (!connection_.connected()) connectionTold_ = false;
    return connectionTold_;
}

void AcknowledgedOutbox::resendWhenDue(Clock::time_point now) {
    if (!sending()) return;
    const auto oldest = store_.firstWaitingFrom(1);
    if (!oldest) return;
    const auto sent = sentAt_.find(*oldest);
    if (sent == sentAt_.end() || now - sent->second < resendPause_) return;
    sendFrom_ = 1;
    pump();
    resendPause_ = std::min(resendPause_ * 2, kResendPauseLongest);
}

void AcknowledgedOutbox::pump() {
    if (!sending()) return;
    const auto now = Clock::now();
    while (connection_.waiting() < kWindow) {
        const auto number = store_.firstWaitingFrom(sendFrom_);
        if (!number || *number == growing_) break;
        sendFrom_ = *number + 1;
        const auto sent = sentAt_.find(*number);
        if (sent != sentAt_.end() && now - sent->second < resendPause_) continue;
        StoredMessage message;
        if (!store_.get(*number, message)) continue;
        std::string error;
        if (!connection_.send({message.topic, message.payload, 1, false}, error)) {
            sendFrom_ = *number;  // tried again at the next tick
            break;
        }
        sentAt_[*number] = now;
    }
}

}  // namespace vx
