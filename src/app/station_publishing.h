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
#include "publish/publishing.h"
#include "publish/station_publisher.h"

namespace vx {

class StationPublishing : public Publishing {
public:
    bool open(const PublishSettings& settings, Clock& clock, Tell tell, std::string& error) override;
    std::vector<SessionObserver*> observers() override;
    void close() override;

private:
    std::unique_ptr<MqttConnection> connection_;
    std::unique_ptr<AcknowledgedOutbox> outbox_;
    std::unique_ptr<StationPublisher> publisher_;
    StationPublisher::Tell tell_;
    std::chrono::milliseconds acknowledgementWait_{0};
};

}  // namespace vx
