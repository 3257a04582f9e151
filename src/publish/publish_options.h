#pragma once
// Where and how a station publishes, as both programs take it: the broker's
// URL and the files of an mqtts:// connection.
#include <cstdint>
#include <string>

#include "publish/broker_address.h"

namespace vx {

struct PublishOptions {
    std::string url;       // empty: nothing is published
    BrokerAddress broker;  // read from `url`
    std::string caFile, certFile, keyFile, credentialsFile;
    // How long the program's end waits for a collector's acknowledgements.
    std::int64_t acknowledgementWaitMs = 10000;

    bool operator==(const PublishOptions&) const = default;
};

// Empty when the options fit together, else the one-line reason, naming them
// as the command line does (--publish-ca, ...).
std::string publish_options_problem(const PublishOptions& options);

}  // namespace vx
