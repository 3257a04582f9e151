#pragma once
// A program's publishing to a broker, made of its options: the connection,
// the outbox in the data folder that keeps each durable message until a
// collector acknowledges it, and the observer that feeds them.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "publish/acknowledged_outbox.h"
#include "publish/mqtt_connection.h"
#include "publish/publish_options.h"
#include "publish/station_publisher.h"

namespace vx {

struct PublishSettings {
    PublishOptions options;
    std::string station;
    std::string program;  // with the station, the client's id and the name of its outbox
    std::string dataDirectory;
};

class StationPublishing {
public:
    // False with the reason (a credentials file others can read, an outbox in
    // use or not writable, a client that cannot be made); a broker out of
    // reach is no reason.
    bool open(const PublishSettings& settings, Clock& clock, StationPublisher::Tell tell, std::string& error);
    // The observers a session tells: none when nothing is published.
    std::vector<SessionObserver*> observers();
    // Waits a while for the acknowledgements still missing, says what waits
    // on and where, and the station says it goes offline.
    void close();

private:
    std::unique_ptr<MqttConnection> connection_;
    std::unique_ptr<AcknowledgedOutbox> outbox_;
    std::unique_ptr<StationPublisher> publisher_;
    StationPublisher::Tell tell_;
    std::chrono::milliseconds acknowledgementWait_{0};
};

}  // namespace vx
