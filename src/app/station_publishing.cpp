#include "app/station_publishing.h"

#include <sys/prctl.h>
#include <sys/resource.h>

#include "publish/credentials_file.h"
#include "publish/tls_files.h"

namespace vx {
namespace {

// The outboxes' folder in the data folder: one file per client id and broker.
constexpr const char* kOutboxFolder = "/mqtt-outbox/";
// The station's going offline gets this long to leave.
constexpr std::chrono::milliseconds kCloseTimeout{1000};
// Between two looks at the acknowledgements while the end waits for them.
constexpr std::chrono::milliseconds kAcknowledgementPoll{50};

// A core dump of a process holding a password or a private key would hold them too.
void no_core_dumps() {
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
    prctl(PR_SET_DUMPABLE, 0);
}

std::string count_text(int count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

bool StationPublishing::open(const PublishSettings& s, Clock& clock, Tell tell, std::string& error) {
    error = tls_files_problem(s.options);
    if (!error.empty()) return false;
    if (!s.options.credentialsFile.empty() || !s.options.keyFile.empty()) no_core_dumps();
    ConnectionSettings connection;
    connection.broker = s.options.broker;
    connection.clientId = s.program + "-" + s.station;
    connection.clientName = "station " + s.station;
    connection.caFile = s.options.caFile;
    connection.certFile = s.options.certFile;
    connection.keyFile = s.options.keyFile;
    if (!s.options.credentialsFile.empty() &&
        !read_credentials_file(s.options.credentialsFile, connection.credentials, error)) {
        error = "--publish-credentials: " + error;
        return false;
    }
    connection.willTopic = station_topic(s.station, "status");
    connection.willPayload = offline_payload(s.station);
    connection.subscriptions = {station_topic(s.station, "stored")};
    connection_ = std::make_unique<MqttConnection>();
    outbox_ = std::make_unique<AcknowledgedOutbox>(*connection_, s.station,
                                                   s.dataDirectory + kOutboxFolder + connection.clientId + "-" +
                                                       s.options.broker.host + "-" +
                                                       std::to_string(s.options.broker.port) + ".outbox");
    // The outbox first: a second program of the same station is refused before it connects.
    if (!outbox_->open(error) || !connection_->open(connection, error)) return false;
    tell_ = tell;
    acknowledgementWait_ = std::chrono::milliseconds(s.options.acknowledgementWaitMs);
    publisher_ = std::make_unique<StationPublisher>(*outbox_, s.station, clock, std::move(tell));
    return true;
}

std::vector<SessionObserver*> StationPublishing::observers() {
    if (!publisher_) return {};
    return {publisher_.get()};
}

void StationPublishing::close() {
    if (!publisher_) return;
    publisher_->sendSamples();
    const auto end = std::chrono::steady_clock::now() + acknowledgementWait_;
    while (outbox_->waiting() > 0 && std::chrono::steady_clock::now() < end) {
        publisher_->tickEnded();
        connection_->waitForMessages(kAcknowledgementPoll);
    }
    if (const int waiting = outbox_->waiting(); waiting > 0)
        tell_("publishing: " + count_text(waiting, "message waits", "messages wait") +
                  " for a collector's acknowledgement in " + outbox_->path() + "; they go out at the next start",
              false);
    publisher_->sayOffline();
    connection_->close(kCloseTimeout);
}

}  // namespace vx
