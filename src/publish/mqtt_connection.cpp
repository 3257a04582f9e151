/*
 * Wraps the asynchronous Paho MQTT client so that the caller works from one thread while the
 * client runs on its own. The client's callbacks only record what happened, under a mutex: arrived
 * messages, lines for the user and flags for a connection made or lost. The caller collects this
 * with takeNews() and takeMessages(). takeNews() must be called regularly, since it also
 * subscribes after each new connection and starts the next attempt after a failure. open() comes
 * first, and close() lets waiting messages leave before the client is destroyed.
 */
#include "publish/mqtt_connection.h"

#include <MQTTAsync.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <thread>
#include <utility>

#include "publish/broker_certificate.h"

namespace vx {
namespace {

constexpr int kKeepAliveSeconds = 10;
constexpr auto kConnectRetry = std::chrono::seconds(1);
// MQTT 5's session expiry for "never", as 3.1.1's clean session off.
constexpr unsigned kSessionNeverExpires = 0xFFFFFFFF;
// A broker drops the older of two connections with one client id. Dropped this
// soon after being made, twice in a row, a connection was taken over.
constexpr auto kTakenOverWithin = std::chrono::seconds(3);
constexpr int kShortConnectionsTakenOver = 2;

std::string paho_uri(const BrokerAddress& broker) {
    return (broker.tls ? "ssl://" : "tcp://") + broker.host + ":" + std::to_string(broker.port);
}

// What a broker's refusal means, in words.
std::string refusal_text(int code) {
    // Codes 1 to 5 are the return codes of MQTT 3.1.1's connect answer; other codes get the client
    // library's own text.
    switch (code) {
    case 1: return "the broker does not speak MQTT 3.1.1";
    case 2: return "the broker refused the client id";
    case 3: return "the broker is unavailable";
    case 4: return "the broker refused the user name or password";
    case 5: return "the broker refused the user name or password, or does not let this client in";
    default: return MQTTAsync_strerror(code);
    }
}

// What an MQTT 5 broker's refusal means, in words.
std::string refusal5_text(MQTTReasonCodes code) {
    switch (code) {
    case MQTTREASONCODE_UNSUPPORTED_PROTOCOL_VERSION: return "the broker does not speak MQTT 5";
    case MQTTREASONCODE_CLIENT_IDENTIFIER_NOT_VALID: return "the broker refused the client id";
    case MQTTREASONCODE_BAD_USER_NAME_OR_PASSWORD: return "the broker refused the user name or password";
    case MQTTREASONCODE_NOT_AUTHORIZED: return "the broker does not let this client in";
    case MQTTREASONCODE_SERVER_UNAVAILABLE:
    case MQTTREASONCODE_SERVER_BUSY: return "the broker is unavailable";
    default: return std::string("the broker refused the connection: ") + MQTTReasonCode_toString(code);
    }
}

// The client names one failed connection in turn "TCP connect completion
// failure" and "TCP/TLS connect failure": one reason, told once.
std::string own_failure_text(std::string_view message) {
    // Both wordings must end up identical, because takeNews() drops a repeated line by comparing
    // it with the one before.
    return message.starts_with("TCP") ? "no connection could be made" : std::string(message);
}

}  // namespace

// The functions handed to Paho, which calls them with the MqttConnection as context. They run
// beside the caller's thread, so they touch shared members under mutex_, apart from the atomic
// waiting_. They read settings_ without the lock, which holds as long as open() sets it before the
// client exists and nobody changes it later.
struct PahoCallbacks {
    static MqttConnection& of(void* context) { return *static_cast<MqttConnection*>(context); }

    static int messageArrived(void* context, char* topic, int topicLength, MQTTAsync_message* message) {
        MqttConnection& c = of(context);
        // A negative length counts as an empty payload instead of turning into a huge unsigned
        // size.
        const auto payloadLength = static_cast<std::size_t>(std::max(message->payloadlen, 0));
        const bool tooLarge = c.settings_.largestPayload > 0 && payloadLength > c.settings_.largestPayload;
        // Paho gives a length above 0 when the topic may contain a NUL; otherwise the topic ends
        // at its terminator.
        ArrivedMessage arrived{topicLength > 0 ? std::string(topic, topicLength) : std::string(topic),
                               tooLarge ? std::string()
                                        : std::string(static_cast<const char*>(message->payload), payloadLength),
                               tooLarge};
        const std::size_t bytes = arrived.topic.size() + arrived.payload.size();
        {
            const std::lock_guard lock(c.mutex_);
            // Topic and payload both count. With a bound of 1000 and 900 bytes queued, a message
            // of 100 still goes in and one of 101 is dropped. A payload that was too large adds
            // only its topic's bytes.
            if (c.settings_.arrivedBound > 0 && c.arrivedBytes_ + bytes > c.settings_.arrivedBound) {
                ++c.dropped_;
            } else {
                c.arrivedBytes_ += bytes;
                c.arrived_.push_back(std::move(arrived));
            }
        }
        // Notified after the lock is released, so that the woken thread can take the mutex at
        // once. After a dropped message the waiter's own check decides whether there is anything
        // to take.
        c.messageArrived_.notify_one();
        // Returning 1 tells Paho that the message is dealt with, which makes freeing both parts
        // this function's duty. That goes for a dropped message too; returning 0 would have it
        // delivered again.
        MQTTAsync_freeMessage(&message);
        MQTTAsync_free(topic);
        return 1;
    }

    static void deliveryComplete(void* context, MQTTAsync_token) {
        MqttConnection& c = of(context);
        if (c.waiting_.load() > 0) --c.waiting_;
    }

    static void connectionLost(void* context, char* cause) {
        MqttConnection& c = of(context);
        bool takenOver = false;
        {
            const std::lock_guard lock(c.mutex_);
            // A lost connection is treated like a failed attempt: takeNews() sees the flag and
            // schedules the next one.
            c.connectFailed_ = true;
            const bool shortLived = std::chrono::steady_clock::now() - c.connectedAt_ < kTakenOverWithin;
            // Two connections lost after 1 and 2 seconds bring the count to 2, which reads as
            // taken over. One that lasted 5 seconds sets it back to 0.
            c.shortConnections_ = shortLived ? c.shortConnections_ + 1 : 0;
            takenOver = c.shortConnections_ >= kShortConnectionsTakenOver;
        }
        if (takenOver) {
            const std::string& name = c.settings_.clientName;
            c.report("another client connected as " + (name.empty() ? "client id " + c.settings_.clientId : name) +
                     " to the broker at " +
                     broker_url(c.settings_.broker) +
                     ", which lets one of them in at a time; give each program a name of its own. Trying again, "
                     "messages wait meanwhile");
            return;
        }
        c.report("lost the broker at " + broker_url(c.settings_.broker) + (cause ? std::string(": ") + cause : "") +
                 "; messages wait until it is back");
    }

    static void connected(void* context, char*) {
        MqttConnection& c = of(context);
        const std::lock_guard lock(c.mutex_);
        // Subscribing is left to takeNews() on the caller's thread; here the connection is only
        // noted.
        c.madeConnection_ = true;
        c.connectedAt_ = std::chrono::steady_clock::now();
        // Taken over, each connection lasts a moment: the line that says so is told once.
        if (!std::exchange(c.resuming_, false) && c.shortConnections_ < kShortConnectionsTakenOver)
            c.lines_.push_back("connected to the broker at " + broker_url(c.settings_.broker));
    }

    static void connectFailed(void* context, MQTTAsync_failureData* failure) {
        MqttConnection& c = of(context);
        std::string reason;
        {
            const std::lock_guard lock(c.mutex_);
            // Taken and cleared together: tlsError() keeps only the first text it gets, so a
            // leftover would hide the cause of the next failure.
            reason = c.tlsProblem_;
            c.tlsProblem_.clear();
            c.connectFailed_ = true;
        }
        // The client library tells neither which check of the broker's certificate failed nor on what;
        // the host name it checks on its own, failing with no reason at all.
        const bool certificateFailed = reason.empty() ? failure && failure->code <= 0
                                                      : reason.find("certificate verify failed") != std::string::npos;
        // Looked up outside the lock, so the client's other callbacks and the caller are not held
        // up. An empty answer leaves the reason found so far.
        if (c.settings_.broker.tls && certificateFailed)
            if (std::string why = broker_certificate_problem(c.settings_.broker, c.settings_.caFile); !why.empty())
                reason = std::move(why);
        // A positive code is the broker's refusal; the client's own failures are negative.
        if (reason.empty() && failure)
            reason = failure->code > 0 || !failure->message ? refusal_text(failure->code)
                                                            : own_failure_text(failure->message) + c.tlsEndedHint();
        c.report("cannot connect to the broker at " + broker_url(c.settings_.broker) + ": " + reason +
                 "; trying again, messages wait meanwhile");
    }

    static void connectFailed5(void* context, MQTTAsync_failureData5* failure) {
        // MQTT 5 reason codes from 0x80 (unspecified error) up are refusals. Anything below means
        // that no broker refused, so the code and message are copied into the older structure and
        // connectFailed() explains them.
        if (!failure || failure->reasonCode < MQTTREASONCODE_UNSPECIFIED_ERROR) {
            MQTTAsync_failureData older{};
            if (failure) older.code = failure->code, older.message = failure->message;
            return connectFailed(context, failure ? &older : nullptr);
        }
        MqttConnection& c = of(context);
        {
            const std::lock_guard lock(c.mutex_);
            // The broker itself answered, so a TLS text noted during this attempt is not the cause
            // and must not be blamed for a later one.
            c.tlsProblem_.clear();
            c.connectFailed_ = true;
        }
        c.report("cannot connect to the broker at " + broker_url(c.settings_.broker) + ": " +
                 refusal5_text(failure->reasonCode) + "; trying again, messages wait meanwhile");
    }

    static void subscribeFailed5(void* context, MQTTAsync_failureData5* failure) {
        MqttConnection& c = of(context);
        c.report("the broker refused the subscriptions: " +
                 std::string(failure ? MQTTReasonCode_toString(failure->reasonCode) : "no reason given"));
    }

    static void subscribeFailed(void* context, MQTTAsync_failureData* failure) {
        MqttConnection& c = of(context);
        c.report("the broker refused the subscriptions: " +
                 std::string(failure && failure->message ? failure->message : "no reason given"));
    }

    static int tlsError(const char* text, size_t length, void* context) {
        MqttConnection& c = of(context);
        const std::lock_guard lock(c.mutex_);
        // The first is the cause; the rest follow from it.
        if (c.tlsProblem_.empty()) c.tlsProblem_ = std::string(text, length);
        // The text is put into the middle of a one-line report, so the line break at its end has
        // to go.
        while (!c.tlsProblem_.empty() && (c.tlsProblem_.back() == '\n' || c.tlsProblem_.back() == ' '))
            c.tlsProblem_.pop_back();
        return 0;
    }
};

MqttConnection::MqttConnection() = default;

MqttConnection::~MqttConnection() {
    // Waits for nothing, unlike close(), which sets client_ to null so that the client is not
    // destroyed twice.
    if (client_) MQTTAsync_destroy(&client_);
}

bool MqttConnection::open(const ConnectionSettings& settings, std::string& error) {
    settings_ = settings;
    MQTTAsync_createOptions create = MQTTAsync_createOptions_initializer;
    create.sendWhileDisconnected = 1;
    // Once this many messages are buffered, send() fails and says that the outbox is full.
    create.maxBufferedMessages = settings.bound;
    create.MQTTVersion = settings.mqtt5 ? MQTTVERSION_5 : MQTTVERSION_3_1_1;
    create.persistQoS0 = 0;
    const int code = MQTTAsync_createWithOptions(&client_, paho_uri(settings.broker).c_str(), settings.clientId.c_str(),
                                                 MQTTCLIENT_PERSISTENCE_NONE, nullptr, &create);
    if (code != MQTTASYNC_SUCCESS) {
        // Null marks that there is no client, which close(), connected() and the destructor check.
        client_ = nullptr;
        error = std::string("cannot make the MQTT client: ") + MQTTAsync_strerror(code);
        return false;
    }
    // The handlers are set before connect(), so that the first attempt cannot finish without one
    // to hear of it.
    MQTTAsync_setCallbacks(client_, this, &PahoCallbacks::connectionLost, &PahoCallbacks::messageArrived,
                           &PahoCallbacks::deliveryComplete);
    MQTTAsync_setConnected(client_, this, &PahoCallbacks::connected);
    connect();
    return true;
}

// Starts one attempt and returns; the outcome arrives later through connected() or one of the
// failure callbacks. open(), takeNews() and resumeReceiving() each start attempts here, with
// options built afresh from settings_.
void MqttConnection::connect() {
    MQTTAsync_connectOptions options = MQTTAsync_connectOptions_initializer;
    MQTTProperties properties = MQTTProperties_initializer;
    if (settings_.mqtt5) {
        options = MQTTAsync_connectOptions_initializer5;
        // The two settings work as a pair: cleanstart 0 takes up a session the broker still has,
        // and the expiry decides whether it has one after a disconnect. Without keepSession they
        // are 1 and 0, so nothing is taken up and nothing is left behind.
        options.cleanstart = settings_.keepSession ? 0 : 1;
        MQTTProperty expiry{};
        expiry.identifier = MQTTPROPERTY_CODE_SESSION_EXPIRY_INTERVAL;
        expiry.value.integer4 = settings_.keepSession ? kSessionNeverExpires : 0;
        MQTTProperties_add(&properties, &expiry);
        if (settings_.largestPacket > 0) {
            MQTTProperty largest{};
            largest.identifier = MQTTPROPERTY_CODE_MAXIMUM_PACKET_SIZE;
            largest.value.integer4 = static_cast<unsigned>(settings_.largestPacket);
            MQTTProperties_add(&properties, &largest);
        }
        options.connectProperties = &properties;
        options.onFailure5 = &PahoCallbacks::connectFailed5;
    } else {
        // The broker keeps the session: what was in flight and the subscriptions outlive a connection.
        options.cleansession = 0;
        options.onFailure = &PahoCallbacks::connectFailed;
    }
    options.keepAliveInterval = kKeepAliveSeconds;
    // Connecting again is the tick's: the client's own reconnection gave up after a refused attempt.
    options.automaticReconnect = 0;
    options.connectTimeout = 5;
    options.MQTTVersion = settings_.mqtt5 ? MQTTVERSION_5 : MQTTVERSION_3_1_1;
    options.context = this;
    MQTTAsync_willOptions will = MQTTAsync_willOptions_initializer;
    // These pointers, like those for the credentials and the TLS files, refer to strings in
    // settings_ and not to temporaries, so they are still good when the connect call reads them.
    if (!settings_.willTopic.empty()) {
        will.topicName = settings_.willTopic.c_str();
        will.message = settings_.willPayload.c_str();
        will.retained = 1;
        will.qos = 1;
        options.will = &will;
    }
    // A password without a user name is not sent.
    if (!settings_.credentials.username.empty()) {
        options.username = settings_.credentials.username.c_str();
        options.password = settings_.credentials.password.c_str();
    }
    MQTTAsync_SSLOptions tls = MQTTAsync_SSLOptions_initializer;
    if (settings_.broker.tls) {
        // An empty path is passed as null, which the client takes as not set, and not as a file
        // with an empty name.
        tls.trustStore = settings_.caFile.empty() ? nullptr : settings_.caFile.c_str();
        tls.keyStore = settings_.certFile.empty() ? nullptr : settings_.certFile.c_str();
        tls.privateKey = settings_.keyFile.empty() ? nullptr : settings_.keyFile.c_str();
        tls.enableServerCertAuth = 1;
        tls.verify = 1;  // the certificate must name the host
        tls.ssl_error_cb = &PahoCallbacks::tlsError;
        tls.ssl_error_context = this;
        options.ssl = &tls;
    }
    const int code = MQTTAsync_connect(client_, &options);
    // Adding a property allocates, so the list is freed whether the attempt started or not, but
    // not before the connect call has read it.
    MQTTProperties_free(&properties);
    if (code != MQTTASYNC_SUCCESS) {
        // An attempt that could not even start brings no callback, so the failure is noted here
        // for takeNews() to retry. report() locks mutex_ itself and the mutex is not recursive, so
        // it has to run before the lock below.
        report("cannot connect to the broker at " + broker_url(settings_.broker) + ": " + MQTTAsync_strerror(code));
        const std::lock_guard lock(mutex_);
        connectFailed_ = true;
    }
}

// Runs after every new connection, as the broker may have no session left; subscribing again to a
// topic it still knows merely replaces that subscription. The call only queues the request, and a
// refusal arrives through the failure callback.
void MqttConnection::subscribe() {
    if (settings_.subscriptions.empty()) return;
    std::vector<char*> topics;
    std::vector<int> qos;
    for (std::string& topic : settings_.subscriptions) {
        topics.push_back(topic.data());
        qos.push_back(1);
    }
    MQTTAsync_responseOptions response = MQTTAsync_responseOptions_initializer;
    if (settings_.mqtt5) response.onFailure5 = &PahoCallbacks::subscribeFailed5;
    else response.onFailure = &PahoCallbacks::subscribeFailed;
    response.context = this;
    MQTTAsync_subscribeMany(client_, static_cast<int>(topics.size()), topics.data(), qos.data(), &response);
}

// A broker that checks the client's certificate ends the TLS connection
// without a reason the client library passes on.
std::string MqttConnection::tlsEndedHint() const {
    if (!settings_.broker.tls) return {};
    return settings_.certFile.empty() ? " (nothing listens there, or the broker wants a client certificate)"
                                      : " (nothing listens there, or the broker does not trust the client certificate)";
}

void MqttConnection::report(std::string line) {
    const std::lock_guard lock(mutex_);
    lines_.push_back(std::move(line));
}

void MqttConnection::close(std::chrono::milliseconds timeout) {
    if (!client_) return;
    const auto end = std::chrono::steady_clock::now() + timeout;
    // Ends early when the connection goes, because messages cannot leave without one and waiting
    // longer would gain nothing.
    while (connected() && waiting_.load() > 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (MQTTAsync_isConnected(client_)) {
        disconnect(1000);
        // Disconnecting is asynchronous too, so up to 100 waits of 10 ms, about a second, give it
        // time to finish before the client is destroyed.
        for (int i = 0; i < 100 && MQTTAsync_isConnected(client_); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The client was made without persistence, so messages still waiting in it end here.
    MQTTAsync_destroy(&client_);
    client_ = nullptr;
}

bool MqttConnection::connected() const { return client_ && MQTTAsync_isConnected(client_); }

bool MqttConnection::send(const OutgoingMessage& message, std::string& error) {
    if (message.qos == 0 && !connected()) return true;  // a live value, never kept
    MQTTAsync_responseOptions response = MQTTAsync_responseOptions_initializer;
    // A string_view need not end in a NUL, which the client library expects of a topic, hence the
    // copy. The payload goes with its length and needs none.
    const std::string topic(message.topic);
    const int code = MQTTAsync_send(client_, topic.c_str(), static_cast<int>(message.payload.size()),
                                    message.payload.data(), message.qos, message.retained ? 1 : 0, &response);
    if (code == MQTTASYNC_SUCCESS) {
        // Counted up here and down in deliveryComplete(); QoS 0 messages are not counted, so
        // close() does not wait for them.
        if (message.qos > 0) ++waiting_;
        return true;
    }
    if (code == MQTTASYNC_MAX_BUFFERED_MESSAGES)
        error = "the outbox is full (" + std::to_string(settings_.bound) + " messages wait)";
    else
        error = MQTTAsync_strerror(code);
    return false;
}

// The tick's step: collects the news, subscribes on a new connection and connects again when a
// retry is due. lastLine_, retryDue_, retryAt_ and paused_ are used without a lock, so this has to
// run on the same thread as pauseReceiving() and resumeReceiving().
OutboxNews MqttConnection::takeNews() {
    OutboxNews news;
    bool failed = false, takenOver = false;
    {
        // Everything shared is taken in one go and the lock released before the work below, since
        // connect() can end in report(), which locks the same mutex.
        const std::lock_guard lock(mutex_);
        takenOver = shortConnections_ >= kShortConnectionsTakenOver;
        news.connected = madeConnection_;
        madeConnection_ = false;
        failed = connectFailed_;
        connectFailed_ = false;
        news.lines.swap(lines_);
    }
    if (news.connected) {
        subscribe();
        // After a real connection the same trouble is news again. When taken over, each short
        // connection would bring the same line back, so the last line stays remembered.
        if (!takenOver) lastLine_.clear();
        countWaiting();
    }
    // A trouble that repeats on every attempt is told once.
    std::erase_if(news.lines, [this](const std::string& line) {
        // Only neighbours are compared, also across calls: A, A, B, A leaves A, B, A.
        const bool again = line == lastLine_;
        lastLine_ = line;
        return again;
    });
    const auto now = std::chrono::steady_clock::now();
    if (failed) {
        retryDue_ = true;
        // The second runs from the call that notices the failure: noticed at 10.0 s, the retry
        // starts with the first call at or after 11.0 s.
        retryAt_ = now + kConnectRetry;
    }
    if (retryDue_ && now >= retryAt_ && !paused_) {
        retryDue_ = false;
        connect();
    }
    return news;
}

// What the client lost or sent again with a connection no callback counts.
void MqttConnection::countWaiting() {
    MQTTAsync_token* tokens = nullptr;
    int count = 0;
    // The client hands out a list that ends with -1 and belongs to the caller. With nothing
    // pending there may be no list, and the count stays 0.
    if (MQTTAsync_getPendingTokens(client_, &tokens) == MQTTASYNC_SUCCESS && tokens) {
        while (tokens[count] != -1) ++count;
        MQTTAsync_free(tokens);
    }
    waiting_ = count;
}

std::vector<ArrivedMessage> MqttConnection::takeMessages() {
    const std::lock_guard lock(mutex_);
    // Moving the strings keeps the time under the lock short, as the client's thread needs it to
    // queue the next message. Queue and byte count are reset under the same lock, so the bound
    // always matches what is queued.
    std::vector<ArrivedMessage> messages(std::make_move_iterator(arrived_.begin()),
                                         std::make_move_iterator(arrived_.end()));
    arrived_.clear();
    arrivedBytes_ = 0;
    return messages;
}

std::size_t MqttConnection::arrivedBytes() {
    const std::lock_guard lock(mutex_);
    return arrivedBytes_;
}

int64_t MqttConnection::takeDropped() {
    const std::lock_guard lock(mutex_);
    return std::exchange(dropped_, 0);
}

void MqttConnection::disconnect(int timeoutMs) {
    MQTTAsync_disconnectOptions options = MQTTAsync_disconnectOptions_initializer;
    if (settings_.mqtt5) options = MQTTAsync_disconnectOptions_initializer5;
    options.timeout = timeoutMs;
    // Only starts the disconnect; a caller that needs it finished, as close() does, must watch the
    // connection itself.
    MQTTAsync_disconnect(client_, &options);
}

void MqttConnection::pauseReceiving() {
    if (paused_ || !client_) return;
    paused_ = true;
    // Cancels a retry already scheduled, which would otherwise undo the pause; takeNews() checks
    // paused_ for failures noticed later.
    retryDue_ = false;
    if (MQTTAsync_isConnected(client_)) disconnect(0);
}

void MqttConnection::resumeReceiving() {
    if (!paused_ || !client_) return;
    paused_ = false;
    {
        // Set before connect(), because the callback that reads it may run on the client's thread
        // before connect() returns. It silences only the line for the user: takeNews() still sees
        // the connection and subscribes.
        const std::lock_guard lock(mutex_);
        resuming_ = true;
    }
    connect();
}

void MqttConnection::waitForMessages(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // Waiting releases the mutex, so messages can be queued meanwhile. The check returns at once
    // for a message that came before the call and ignores wake-ups that brought none.
    messageArrived_.wait_for(lock, timeout, [this] { return !arrived_.empty(); });
}

}  // namespace vx
