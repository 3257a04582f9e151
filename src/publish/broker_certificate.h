#pragma once
// Why a broker's certificate failed the TLS client's check, found by a
// handshake of our own with the same CA: the client library says only
// "certificate verify failed", which does not tell a certificate made for
// another host from an expired one or one of another CA.
#include <string>

#include "publish/broker_address.h"

namespace vx {

// The reason in words ("the broker's certificate is for broker.lab, not
// 10.0.0.5"), or empty when the broker cannot be reached again or its
// certificate passes. `caFile` empty: the system's CAs.
std::string broker_certificate_problem(const BrokerAddress& broker, const std::string& caFile);

}  // namespace vx
