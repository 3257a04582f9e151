#pragma once
// The files of an mqtts:// connection, checked before anything is published,
// so that a wrong one is its own reason at the start instead of a failed
// handshake later.
#include <string>

#include "publish/publish_options.h"

namespace vx {

// Empty when the CA, the client certificate and its key can be used; else the
// reason, naming the option and the file: missing or unreadable, no PEM of
// its kind, a key others than its owner can read, a certificate expired or
// not yet valid, a key that is not the certificate's.
std::string tls_files_problem(const PublishOptions& options);

}  // namespace vx
