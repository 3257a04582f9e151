#pragma once
// The collector's work, one turn at a time on the main thread: the messages
// that arrived are read, stored as one batch, and acknowledged to their
// stations once the batch has committed. A database that cannot take the
// batch now keeps it in memory, stops the messages coming (the broker and the
// stations keep them) and is tried again in growing pauses.
#include <chrono>
#include <cstdint>
#include <functional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "publish/acknowledgements.h"
#include "publish/mqtt_connection.h"
#include "publish/refused_messages.h"
#include "store/results_store.h"
#include "store/store_retry.h"

namespace vx {

// The bounds of what the collector holds in memory.
constexpr std::size_t kLargestPacket = 64 * 1024;             // the broker sends nothing larger
constexpr std::size_t kArrivedPause = 16 * 1024 * 1024;       // more waiting: no more are taken for a while
constexpr std::size_t kArrivedBound = 64 * 1024 * 1024;       // beyond it a message is dropped, unacknowledged

class Collector {
public:
    using Clock = std::chrono::steady_clock;
    using Say = std::function<void(const std::string&)>;

    // `name` goes into the acknowledgements: the client id.
    Collector(MqttConnection& connection, ResultsStore& store, std::string name, Say say);

    // Takes what arrived, when nothing waits, and stores it when an attempt is due.
    // False once the database failed for good.
    bool turn(Clock::time_point now);
    // At the end: the last attempt, the connection closed, what came meanwhile stored.
    // False when messages were left unstored.
    bool finish(Clock::time_point now);

    // Told of every batch once its database holds it.
    void onStored(std::function<void(std::span<const StationMessage>)> told) { onStored_ = std::move(told); }
    // A record of the collector's own, stored with the next batch.
    void keep(StationMessage message) { batch_.push_back(std::move(message)); }

    int64_t stored() const { return stored_; }
    int64_t repeated() const { return repeated_; }
    int64_t refused() const { return refusedMessages_.total(); }
    std::size_t stations() const { return stations_.size(); }

private:
    void read(std::vector<ArrivedMessage> arrived, Clock::time_point now);
    StoreStatus attempt(Clock::time_point now);
    void acknowledge();

    MqttConnection& connection_;
    ResultsStore& store_;
    std::string name_;
    Say say_;
    StoreRetry retry_;
    RefusedMessages refusedMessages_;

    // The batch: read, not stored yet.
    std::vector<StationMessage> batch_;
    Acknowledgements acknowledgements_;  // what was committed or refused, until it can be sent

    std::string lastProblem_;     // why the last attempt failed
    bool failedForGood_ = false;  // the database will take nothing more
    std::set<std::string, std::less<>> stations_;
    std::function<void(std::span<const StationMessage>)> onStored_;
    int64_t stored_ = 0, repeated_ = 0;
};

}  // namespace vx
