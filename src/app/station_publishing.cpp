#include "app/station_publishing.h"

#include "publish/credentials_file.h"

namespace vx {

// The outbox's folder in the data folder; the client keeps one folder per client id and broker in it.
constexpr const char* kOutboxFolder = "/mqtt-outbox";
// What waits when the program ends gets this long to leave; the rest goes at the next start.
constexpr std::chrono::milliseconds kCloseTimeout{3000};

bool StationPublishing::open(const PublishSettings& s, Clock& clock, StationPublisher::Tell tell,
                             std::string& error) {
    ConnectionSettings connection;
    connection.broker = s.options.broker;
    connection.clientId = s.program + "-" + s.station;
    connection.storeFolder = s.dataDirectory + kOutboxFolder;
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
    connection.bound = kOutboxBound;
    connection_ = std::make_unique<MqttConnection>();
    if (!connection_->open(connection, error)) return false;
    publisher_ = std::make_unique<StationPublisher>(*connection_, s.station, clock, std::move(tell));
    return true;
}

std::vector<SessionObserver*> StationPublishing::observers() {
    if (!publisher_) return {};
    return {publisher_.get()};
}

void StationPublishing::close() {
    if (!publisher_) return;
    publisher_->sayOffline();
    connection_->close(kCloseTimeout);
}

}  // namespace vx
