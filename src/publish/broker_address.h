#pragma once
// Where a station publishes and a collector subscribes: mqtt://host[:port]
// or mqtts://host[:port], read from the command line.
#include <string>
#include <string_view>

namespace vx {

struct BrokerAddress {
    bool tls = false;
    std::string host;
    int port = 0;

    bool operator==(const BrokerAddress&) const = default;
};

inline constexpr int kMqttPort = 1883;
inline constexpr int kMqttTlsPort = 8883;

// Empty when `url` names a broker (and `address` holds it), else the one-line reason.
std::string read_broker_address(std::string_view url, BrokerAddress& address);
// As given, for messages: "mqtts://broker.lab:8883".
std::string broker_url(const BrokerAddress& address);

}  // namespace vx
