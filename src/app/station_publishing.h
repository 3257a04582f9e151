#pragma once
// A program's publishing to a broker, made of its options: the connection
// with its outbox in the data folder and the observer that feeds it.
#include <functional>
#include <memory>
#include <string>
#include <vector>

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
    // False with the reason (a credentials file others can read, a client
    // that cannot be made); a broker out of reach is no reason.
    bool open(const PublishSettings& settings, Clock& clock, StationPublisher::Tell tell, std::string& error);
    // The observers a session tells: none when nothing is published.
    std::vector<SessionObserver*> observers();
    // The station says it goes offline; what waits gets a few seconds to leave.
    void close();

private:
    std::unique_ptr<MqttConnection> connection_;
    std::unique_ptr<StationPublisher> publisher_;
};

}  // namespace vx
