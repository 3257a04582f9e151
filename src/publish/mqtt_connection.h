#pragma once
// A connection to a broker on the asynchronous MQTT client: it connects and
// reconnects on its own threads, keeps unsent QoS 1 messages in memory, and
// hands everything it learns to the caller's thread through a queue. Nothing
// of the client's threads reaches the caller.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "publish/broker_address.h"
#include "publish/message_outbox.h"

namespace vx {

struct Credentials {
    std::string username, password;
};

struct ConnectionSettings {
    BrokerAddress broker;
    std::string clientId;
    std::string clientName;  // who the client is, as the user knows it: "station line-1"
    std::string caFile, certFile, keyFile;  // mqtts:// only
    Credentials credentials;
    std::string willTopic, willPayload;  // retained, QoS 1
    std::vector<std::string> subscriptions;  // taken at QoS 1 on every connection
    int bound = 1000;  // messages that may wait while disconnected
    // MQTT 5 instead of 3.1.1: the session outlives the connection as with 3.1.1's clean session off,
    // and the broker is told the largest packet the client takes, so that it never sends a larger one.
    bool mqtt5 = false;
    // MQTT 5: false ends the session with the connection, so that the broker
    // sends a shared subscription's messages to the group's other members
    // instead of keeping them for a member that is gone.
    bool keepSession = true;
    std::size_t largestPacket = 0;  // MQTT 5 only; 0: no bound
    std::size_t largestPayload = 0;  // a larger payload arrives without its bytes; 0: no bound
    // Bytes of arrived messages not taken yet; a message beyond them is dropped and counted
    // (its publisher must send it again). 0: no bound.
    std::size_t arrivedBound = 0;
};

struct ArrivedMessage {
    std::string topic, payload;
    bool tooLarge = false;  // its payload passed the settings' largestPayload and was not kept
};

class MqttConnection : public MessageOutbox {
public:
    MqttConnection();
    MqttConnection(const MqttConnection&) = delete;
    MqttConnection& operator=(const MqttConnection&) = delete;
    ~MqttConnection() override;

    // Creates the client and starts connecting; false with the reason when the client cannot be made.
    bool open(const ConnectionSettings& settings, std::string& error);
    // Waits up to `timeout` for the waiting messages to leave, then disconnects.
    void close(std::chrono::milliseconds timeout);

    bool connected() const override;
    int waiting() const override { return waiting_.load(); }
    bool send(const OutgoingMessage& message, std::string& error) override;
    // Also tries again to connect when a first attempt failed.
    OutboxNews takeNews() override;
    // The messages that arrived on the subscriptions, in order.
    std::vector<ArrivedMessage> takeMessages();
    // Returns once a message has arrived that was not taken yet, or after `timeout`.
    void waitForMessages(std::chrono::milliseconds timeout);
    // The bytes of the messages that arrived and were not taken yet.
    std::size_t arrivedBytes();
    // The messages dropped at the settings' arrivedBound since the last call.
    int64_t takeDropped();
    // Stops taking messages: disconnects, and the broker keeps what comes for the
    // session meanwhile; messages sent meanwhile wait. Resuming connects again.
    void pauseReceiving();
    void resumeReceiving();
    bool receivingPaused() const { return paused_; }

private:
    friend struct PahoCallbacks;

    void connect();
    void disconnect(int timeoutMs);
    void subscribe();
    void report(std::string line);
    void countWaiting();
    std::string tlsEndedHint() const;

    void* client_ = nullptr;
    ConnectionSettings settings_;
    std::atomic<int> waiting_{0};

    std::mutex mutex_;  // guards what the client's threads hand over
    bool madeConnection_ = false;
    bool connectFailed_ = false;  // or the connection was lost: connect again
    std::vector<std::string> lines_;
    std::string tlsProblem_;
    std::deque<ArrivedMessage> arrived_;
    std::size_t arrivedBytes_ = 0;
    int64_t dropped_ = 0;
    bool resuming_ = false;  // the connection made on resuming is no news
    std::condition_variable messageArrived_;
    bool paused_ = false;

    std::chrono::steady_clock::time_point connectedAt_{};
    int shortConnections_ = 0;  // in a row

    std::string lastLine_;  // the same trouble is told once
    std::chrono::steady_clock::time_point retryAt_{};
    bool retryDue_ = false;
};

}  // namespace vx
