/*
 * Checks that the publishing options fit together and gives the first misfit found, going through
 * the files in the order of the table.
 */
#include "publish/publish_options.h"

#include <utility>

namespace vx {

std::string publish_options_problem(const PublishOptions& o) {
    const std::pair<const char*, const std::string*> needing[] = {{"--publish-ca", &o.caFile},
                                                                  {"--publish-cert", &o.certFile},
                                                                  {"--publish-key", &o.keyFile},
                                                                  {"--publish-credentials", &o.credentialsFile}};
    for (const auto& [name, value] : needing) {
        if (value->empty()) continue;
        if (o.url.empty()) return std::string(name) + ": goes with --publish, which is missing";
        // Compares addresses and not text, so it tells which option this is even when two name the
        // same path. Credentials alone go with a broker without TLS.
        if (value != &o.credentialsFile && !o.broker.tls)
            return std::string(name) + ": needs an mqtts:// broker, got " + o.url;
    }
    if (o.certFile.empty() != o.keyFile.empty()) return "--publish-cert and --publish-key go together";
    return "";
}

}  // namespace vx
