#pragma once
// A certificate's date as a person reads it in a message.
#include <openssl/asn1.h>

#include <string>

namespace vx {

// "2026-12-17 05:49 UTC"
std::string certificate_time_text(const ASN1_TIME* time);

}  // namespace vx
