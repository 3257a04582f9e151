/*
 * Moves messages from the broker's connection into the database and tells their stations what
 * became of them. turn reads what arrived into batch_, attempt stores that batch, and acknowledge
 * sends the receipts that both have noted. batch_ is emptied only after a commit, so a batch the
 * database cannot take now is tried again while new messages wait in the connection. A receipt is
 * noted as held after the commit and not before, because the stations keep their messages until
 * then.
 */
#include "app/collector.h"

#include "record/echoed_text.h"

namespace vx {

Collector::Collector(MqttConnection& connection, ResultsStore& store, std::string name, Say say)
    : connection_(connection), store_(store), name_(std::move(name)), say_(std::move(say)), retry_(store.name()) {}

void Collector::read(std::vector<ArrivedMessage> arrived, Clock::time_point now) {
    for (ArrivedMessage& message : arrived) {
        auto read = read_station_message(message.topic, message.payload, message.tooLarge);
        // Without a result the message is passed over: neither stored nor counted as refused.
        if (!read) continue;
        // An arrived message is taken whole or refused whole: with a fault, none of the messages
        // in it reaches the batch.
        if (read->fault.empty()) {
            for (StationMessage& one : read->messages) batch_.push_back(std::move(one));
            continue;
        }
        // A refusal is answered too, if its receipt could be read, and needs no commit first.
        if (read->receipt) acknowledgements_.refused(read->station, *read->receipt);
        if (const auto line = refusedMessages_.refused(read->fault, message.topic, now)) say_(*line);
    }
    // The shift turns bytes into MiB: 64 * 1024 * 1024 >> 20 is 64. The dropped messages count as
    // refused.
    if (const int64_t dropped = connection_.takeDropped(); dropped > 0)
        if (const auto line = refusedMessages_.refused(
                "more than " + std::to_string(kArrivedBound >> 20) +
                    " MiB of messages waited to be stored; their stations send them again",
                "", now, dropped))
            say_(*line);
}

void Collector::acknowledge() {
    // The client sends nothing while it is away on purpose: they wait for the connection.
    if (connection_.receivingPaused()) return;
    for (const Acknowledgement& a : acknowledgements_.messages(name_)) {
        std::string error;
        if (!connection_.send({a.topic, a.payload}, error))
            say_("cannot acknowledge on " + quoted(a.topic) + ": " + error + "; its station sends the messages again");
    }
    // Cleared after a failed send too: the station sends those messages again and they are
    // acknowledged then.
    acknowledgements_.clear();
}

StoreStatus Collector::attempt(Clock::time_point now) {
    const StoreResult result = store_.store(batch_);
    switch (result.status) {
    case StoreStatus::Committed:
        if (const std::string line = retry_.succeeded(now); !line.empty()) say_(line);
        for (const StationMessage& message : batch_) {
            if (message.receipt) acknowledgements_.held(message.station, *message.receipt);
            if (!stations_.contains(message.station) && !message.kind->collectorMade) stations_.insert(message.station);
        }
        // Before batch_.clear(), because the listener gets a view of the batch and not a copy.
        if (onStored_) onStored_(batch_);
        stored_ += result.stored;
        repeated_ += result.repeated;
        batch_.clear();
        break;
    case StoreStatus::RetryLater:
        lastProblem_ = result.reason;
        if (const std::string line = retry_.failed(result.reason, batch_.size(), now); !line.empty()) say_(line);
        // turn lets messages come again once an attempt has succeeded and few enough bytes wait.
        connection_.pauseReceiving();
        break;
    case StoreStatus::Failed:
        // Keeps finish from trying once more. The batch stays filled, so that finish can count
        // what was not stored.
        failedForGood_ = true;
        lastProblem_ = result.reason;
        say_("cannot store into " + escaped(store_.name()) + ": " + result.reason + "; " +
             std::to_string(batch_.size()) + " messages are not stored and not acknowledged, their stations keep them");
        break;
    }
    return result.status;
}

bool Collector::turn(Clock::time_point now) {
    // Between two attempts nothing is done, and true lets the main loop go on.
    if (retry_.failing() && now < retry_.next()) return true;
    if (batch_.empty()) read(connection_.takeMessages(), now);
    if (!batch_.empty() && attempt(now) == StoreStatus::Failed) return false;
    // Messages come while the database takes them, and while they do not pile up.
    const std::size_t waiting = connection_.arrivedBytes();
    // Two limits keep the connection from switching to and fro: it pauses above 16 MiB and resumes
    // below 8 MiB. With 10 MiB waiting it stays as it is.
    if (!retry_.failing() && connection_.receivingPaused() && waiting < kArrivedPause / 2)
        connection_.resumeReceiving();
    else if (waiting > kArrivedPause)
        connection_.pauseReceiving();
    if (!retry_.failing()) acknowledge();
    for (const std::string& line : refusedMessages_.due(now)) say_(line);
    return true;
}

bool Collector::finish(Clock::time_point now) {
    // Tried without regard to the pause between attempts, as there is no later turn.
    if (!batch_.empty() && !failedForGood_) attempt(now);
    if (!retry_.failing()) acknowledge();
    // Counted before the connection closes, so that it covers this batch and not what still
    // arrives during the close.
    const std::size_t unstored = batch_.size();
    // The acknowledgements leave before the connection closes.
    connection_.close(std::chrono::seconds(2));
    if (unstored > 0) {
        say_(std::to_string(unstored) + " messages are not stored (" + lastProblem_ +
             ") and were not acknowledged: their stations send them again");
    } else {
        // What arrived while the connection closed; its acknowledgements go with the next run's.
        read(connection_.takeMessages(), now);
        acknowledgements_.clear();
        if (!batch_.empty() && attempt(now) != StoreStatus::Committed) {
            say_(std::to_string(batch_.size()) + " messages that arrived at the end are not stored (" +
                 lastProblem_ + "): their stations send them again");
            return false;
        }
    }
    for (const std::string& line : refusedMessages_.rest()) say_(line);
    return unstored == 0;
}

}  // namespace vx
